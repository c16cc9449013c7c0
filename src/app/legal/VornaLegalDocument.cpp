/*
 * Holds the wording of the privacy policy and the terms of use and maps each document to its raw
 * value, title and sections. `sections` picks one of two builders, and both pass the support
 * address through `contactAddress` before putting it into their closing section. Nothing is cached
 * or shared: a call builds a new vector that the caller owns. A new document needs an entry in
 * `allLegalDocuments` and a case in each of the three switches.
 */
#include "app/legal/VornaLegalDocument.hpp"

namespace vorna {

namespace {

// Keeps the Contact sentence readable without an address: "write to %1." then ends in "the support
// address published with Vorna." The fallback is worded to fit in the middle of a sentence, so it
// has no capital and no full stop.
QString contactAddress(const QString& supportAddress) {
  return supportAddress.isEmpty() ? QStringLiteral("the support address published with Vorna") : supportAddress;
}

// The list order is the reading order. These paragraphs make statements about the program's
// behaviour, such as capture on X11, cameras through Video4Linux, microphones through PulseAudio
// and no uploads, so a change to any of these needs a change of the text as well. Only the Contact
// body has a %1 marker and goes through `arg`; the others are used as written. Each body must stay
// a single paragraph of plain text.
std::vector<VornaLegalSection> privacyPolicySections(const QString& supportAddress) {
  return {
      {QStringLiteral("Overview"),
       QStringLiteral("Vorna is a Linux desktop application for recording, editing and exporting vertical videos. "
                      "This policy explains which information Vorna handles, how it is used, how long it stays on "
                      "your computer, and how you can manage or delete it.")},
      {QStringLiteral("Data Vorna Handles"),
       QStringLiteral("Vorna reaches your camera, microphone, screen, windows, audio devices and files only when you "
                      "use a feature that needs them or grant the access it asks for. It works with the project and "
                      "timeline data you create and with your export and watermark settings. What it stores stays "
                      "on your computer: projects, raw recordings and autosaves in your user data folder, exports in "
                      "your Videos folder or the folder you choose, and the custom watermark images you add to a "
                      "project.")},
      {QStringLiteral("Data Vorna Does Not Collect"),
       QStringLiteral("Vorna needs no account. Your recordings are not uploaded, your personal data is not sold, no "
                      "advertising kits are built in, and you are not tracked across applications or websites.")},
      {QStringLiteral("Permissions"),
       QStringLiteral("Screen capture is needed to preview and record displays, applications and windows; Vorna "
                      "captures them on an X11 session. Window staging, which resizes and places a window you "
                      "capture, goes through the window manager and is used only for windows outside Vorna. A "
                      "camera is opened through Video4Linux only when you choose a camera source, and a microphone "
                      "through PulseAudio only when you choose an audio input. When access is missing, Vorna blocks "
                      "only the work that needs it and tells you what is missing, so that you can grant it in the "
                      "system settings.")},
      {QStringLiteral("How Data Is Used"),
       QStringLiteral("The project and media data on your computer are used to create your projects, recover "
                      "interrupted recordings, show previews, play back your timeline, export your videos and apply "
                      "your watermark.")},
      {QStringLiteral("Third Parties"),
       QStringLiteral("Your recordings, media, project files, timeline data, exports and custom watermark images are "
                      "not shared with analytics, advertising or cloud-storage services. Please do not put sensitive "
                      "personal information into project names or other project details.")},
      {QStringLiteral("Retention and Deletion"),
       QStringLiteral("Your data stays on your computer until you delete it, delete the project, or remove Vorna and "
                      "its data. You delete projects from the project library on Vorna's home screen, manage your "
                      "files in the file manager, and withdraw device access in the system settings.")},
      {QStringLiteral("Children"),
       QStringLiteral("Vorna is not directed to children under 13 and does not knowingly collect personal data from "
                      "them.")},
      {QStringLiteral("Changes"),
       QStringLiteral("This policy may change when Vorna's features or its handling of data change. When it changes "
                      "materially, the date at the top of this policy changes with it.")},
      {QStringLiteral("Contact"), QStringLiteral("For privacy requests, questions about permissions or help with "
                                                 "deleting your data, write to %1.")
                                      .arg(contactAddress(supportAddress))},
  };
}

// Built the same way as the privacy policy, with its own Contact wording. The License section
// names the typeface and the icon set that come with Vorna along with their licences, so replacing
// or adding such a component means editing that paragraph. Adjacent string pieces are joined as
// they stand, so each piece needs its own space at the break.
std::vector<VornaLegalSection> termsOfUseSections(const QString& supportAddress) {
  return {
      {QStringLiteral("Agreement"),
       QStringLiteral("These terms govern your use of Vorna. By using Vorna you accept them.")},
      {QStringLiteral("License"),
       QStringLiteral("Vorna is free software, licensed under the GNU General Public License, version 3 or (at your "
                      "option) any later version (GPL-3.0-or-later): you may run, study, share and change it under "
                      "that licence, whose text comes with Vorna. It comes with the Inter typeface, under the SIL "
                      "Open Font License 1.1 (OFL-1.1), and with Bootstrap Icons, under the MIT License.")},
      {QStringLiteral("Your Content"),
       QStringLiteral("You keep ownership of your recordings, media, projects, edits, custom watermarks and exports. "
                      "You are responsible for holding the rights to everything you capture or import.")},
      {QStringLiteral("Acceptable Use"),
       QStringLiteral("Do not use Vorna to break the law, to infringe intellectual-property or privacy rights, to "
                      "record people or protected content without consent, or to spread harmful content.")},
      {QStringLiteral("No Professional Advice"),
       QStringLiteral("Vorna is a tool for creators. It gives no legal, rights, privacy or platform-compliance "
                      "advice.")},
      {QStringLiteral("Availability and Changes"),
       QStringLiteral("Features may change, be added or be removed. Some depend on the access you grant on your "
                      "Linux system, on your hardware and on the behaviour of the operating system and your desktop. "
                      "There is no guarantee that every feature is always available.")},
      {QStringLiteral("Disclaimer and Liability"),
       QStringLiteral("Vorna is provided as is and as available. As far as the law permits, there is no liability "
                      "for indirect, incidental, special, consequential or punitive damages, or for lost recordings, "
                      "profits, data or business.")},
      {QStringLiteral("Termination"),
       QStringLiteral("You may stop using Vorna at any time. Access may be suspended or ended where the law requires "
                      "it, to prevent fraud, or after a material breach of these terms.")},
      {QStringLiteral("Contact"),
       QStringLiteral("Send questions about support or these terms to %1.").arg(contactAddress(supportAddress))},
  };
}

}  // namespace

// One date serves both documents, so changing either text materially means changing it here for
// both. The policy's Changes section promises readers that this date moves with such a change. It
// is fixed English text, not formatted for the user's locale.
QString legalDocumentsLastUpdated() { return QStringLiteral("June 14, 2026"); }

// `legalDocumentFromRawValue` compares against these strings, so they must stay distinct and
// non-empty. Anything that has kept an old raw value would no longer find its document after a
// renaming.
QString rawValue(VornaLegalDocument document) {
  switch (document) {
    case VornaLegalDocument::privacyPolicy:
      return QStringLiteral("privacyPolicy");
    case VornaLegalDocument::termsOfUse:
      return QStringLiteral("termsOfUse");
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler that warns
  // about switches can point out an enumerator that was left unhandled.
  return {};
}

// Searches by running `rawValue` over the listed documents, so the strings are written in one
// place and the two directions cannot drift apart. The match is exact and case-sensitive:
// "termsOfUse" is found, while "TermsOfUse" and an empty string give none.
std::optional<VornaLegalDocument> legalDocumentFromRawValue(const QString& value) {
  for (const VornaLegalDocument document : allLegalDocuments) {
    if (rawValue(document) == value) {
      return document;
    }
  }
  return std::nullopt;
}

// This is the wording for people, kept apart from the raw value so that it can change without
// affecting lookups.
QString title(VornaLegalDocument document) {
  switch (document) {
    case VornaLegalDocument::privacyPolicy:
      return QStringLiteral("Privacy Policy");
    case VornaLegalDocument::termsOfUse:
      return QStringLiteral("Terms of Use");
  }
  return {};
}

// An empty `supportAddress` is allowed and selects the general wording. The address is inserted as
// given, with no check of its form. A value outside the enumerators gives an empty vector, not an
// error.
std::vector<VornaLegalSection> sections(VornaLegalDocument document, const QString& supportAddress) {
  switch (document) {
    case VornaLegalDocument::privacyPolicy:
      return privacyPolicySections(supportAddress);
    case VornaLegalDocument::termsOfUse:
      return termsOfUseSections(supportAddress);
  }
  return {};
}

}  // namespace vorna
