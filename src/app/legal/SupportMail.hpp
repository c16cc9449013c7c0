#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "app/AppInfo.hpp"

namespace vorna {

// "Version " and the trimmed short version, or "Version unavailable" when it is missing or
// blank. The build number is not shown.
QString appVersionText(const AppInfo& info);

// The prefilled body of a support e-mail: a greeting, an empty issue field and the version
// ("1.4 (27)", "1.4", "(27)", or "Unavailable" when neither value is given).
QString supportMailBody(const AppInfo& info);

// The usable support address, or none (see `infoPlistValue`).
std::optional<QString> supportAddress(const AppInfo& info);

// mailto:<address>?subject=Vorna%20support&body=<supportMailBody>, every query value
// percent-encoded; none without a usable address.
std::optional<QUrl> supportMailUrl(const AppInfo& info);

}  // namespace vorna
