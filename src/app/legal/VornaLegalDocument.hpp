#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vorna {

// The application's legal documents. Their texts are built in; nothing is loaded from disk or
// from the network.
enum class VornaLegalDocument {
  privacyPolicy,
  termsOfUse,
};

inline constexpr std::array<VornaLegalDocument, 2> allLegalDocuments{VornaLegalDocument::privacyPolicy,
                                                                     VornaLegalDocument::termsOfUse};

// One titled section of a document: a single paragraph of plain text. Titles are unique
// within a document.
struct VornaLegalSection {
  QString title;
  QString body;

  bool operator==(const VornaLegalSection&) const = default;
};

// The date both documents were last updated.
QString legalDocumentsLastUpdated();

// "privacyPolicy" or "termsOfUse".
QString rawValue(VornaLegalDocument document);
// The document with that raw value, or none.
std::optional<VornaLegalDocument> legalDocumentFromRawValue(const QString& rawValue);
// "Privacy Policy" or "Terms of Use".
QString title(VornaLegalDocument document);

// The document's sections in order. The two "Contact" sections name `supportAddress`, or the
// support address in general when it is empty.
std::vector<VornaLegalSection> sections(VornaLegalDocument document, const QString& supportAddress);

}  // namespace vorna
