/*
 * Leaves the reading to readRegularFile and turns its outcome into true or one message line; on
 * success `message` stays untouched.
 */
#include "model/xmldocumentfile.h"

#include "model/filebounds.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"

#include <QByteArray>

bool readXmlDocument(const QString &path, QByteArray *bytes, QString *message)
{
    QString why;
    switch (readRegularFile(path, kMaxXmlFileBytes, bytes, &why)) {
    case RegularOpen::Opened:
        return true;
    // `why` is dropped here: the missing file is itself the reason.
    case RegularOpen::Missing:
        *message = QStringLiteral("File %1 does not exist.\n").arg(quotedText(path));
        return false;
    default:
        *message = QStringLiteral("Failed to open file %1.%2\n")
                       .arg(quotedText(path), reasonSentence(why));
        return false;
    }
}
