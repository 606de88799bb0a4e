// Embedded resources live in Qt's resource system; only QtCore is touched
// here so that GUI-free code can still open them.
#include "Streams.h"

#include <QFile>
#include <QResource>
#include <QString>

std::unique_ptr<TMemoryStream> OpenResource(std::string_view Name)
{
    QFile File(QStringLiteral(":/") + QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    if (Name.empty() || !File.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray Bytes = File.readAll();
    return std::make_unique<TMemoryStream>(std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())));
}

std::unique_ptr<TStream> ViewResource(std::string_view Name)
{
    const QResource Resource(QStringLiteral(":/") + QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    // Embedded resources stay mapped for the process's whole life.
    if (!Name.empty() && Resource.isValid() && Resource.compressionAlgorithm() == QResource::NoCompression
        && Resource.data())
        return std::make_unique<TMemoryViewStream>(
            std::string_view(reinterpret_cast<const char*>(Resource.data()), static_cast<size_t>(Resource.size())));
    return OpenResource(Name);
}
