// Embedded resources live in Qt's resource system; only QtCore is touched
// here so that GUI-free code can still open them.
#include "Streams.h"

#include <QFile>
#include <QString>

std::unique_ptr<TMemoryStream> OpenResource(std::string_view Name)
{
    QFile File(QStringLiteral(":/") + QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    if (Name.empty() || !File.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray Bytes = File.readAll();
    return std::make_unique<TMemoryStream>(std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())));
}
