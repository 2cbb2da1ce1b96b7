// Device-profile archives (tar), unpacked into a scratch folder.

#include "fuzzsupport.h"
#include "model/tarserial.h"

#include <QDir>
#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString archive = QStringLiteral("profile.tar");
    if (!fuzz::writeFile(archive, fuzz::bytes(data, size)))
        std::abort();
    QDir(QStringLiteral("out")).removeRecursively();
    QDir().mkpath(QStringLiteral("out"));
    QString target = QStringLiteral("out");
    CTarSerializer tar;
    tar.FromTar(archive, target, {QRegularExpression(QStringLiteral(".*"))},
                {QStringLiteral("map.xml")});
    return 0;
}
