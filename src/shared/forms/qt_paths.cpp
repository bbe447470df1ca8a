/*
 * Converts file names both ways through QFile's own encoding of names, not through Windows-1252.
 */
#include "shared/forms/qt_paths.h"

#include <QFile>

namespace kv {

QString PathToQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string QStringToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace kv
