/*
 * Shapes an error reason into a follow-on sentence; blank input gives nothing, and a final full
 * stop is not doubled.
 */
#include "model/reasonsentence.h"

QString reasonSentence(const QString &reason)
{
    QString text = reason.trimmed();
    if (text.isEmpty())
        return QString();
    text[0] = text.at(0).toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return QLatin1Char(' ') + text;
}
