/*
 * Steps the caller's stream token by token; tokenPending makes readNextTag examine the token
 * elementText stopped on before reading further.
 */
#include "model/xmltokenreader.h"

bool XmlTokenReader::readNextTag()
{
    for (;;) {
        if (tokenPending) {
            tokenPending = false;
        } else {
            if (xml.hasError() || xml.atEnd())
                return false;
            xml.readNext();
        }
        if (xml.hasError())
            return false;
        if (xml.isStartElement() || xml.isEndElement())
            return true;
    }
}

QString XmlTokenReader::elementText()
{
    xml.readNext();
    if (rule == FirstText) {
        while (xml.isComment() || xml.isProcessingInstruction())
            xml.readNext();
    }
    // Only one run of text is taken: "ab", a comment, then "cd" gives "ab".
    if (xml.isCharacters())
        return xml.text().toString();
    tokenPending = rule == FirstText;
    return QString();
}
