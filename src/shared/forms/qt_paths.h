#pragma once
// Where file names meet Qt. They are not Windows-1252 text: they keep the
// file system's bytes.
#include <QString>
#include <string>

namespace kv {

QString PathToQString(const std::string& path);
std::string QStringToPath(const QString& path);

}  // namespace kv
