#pragma once

// The program's own XML files (device descriptions, the satellite map, config.xml, rack files)
// are read as a flat stream of tags: start and end tags in document order, the nesting implied
// by that order and not checked. Elements the caller does not know are simply not acted on;
// their children come next in the stream like any other tags, unless the caller skips the
// element whole (skipElement). An element's value is the text right after its start tag.
//
// The reader works on a stream reader that stays the caller's: the caller takes the stream's
// error, line and column for its messages, and may read a part of the document element by
// element (wholeElementText).

#include <QString>
#include <QStringRef>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

class XmlTokenReader
{
public:
    // What "the text right after the start tag" is.
    enum TextRule {
        // The first text after the start tag, comments and processing instructions passed
        // over. When a tag comes first the text is empty, and that tag is the next one read.
        FirstText,
        // The token right after the start tag: its text when it is text, else empty. The token
        // is used up either way, so a tag right after the start tag is not read as a tag.
        NextToken
    };

    XmlTokenReader(QXmlStreamReader &xml, TextRule rule) : xml(xml), rule(rule) {}

    // Moves to the next start or end tag, passing over everything else. False at the end of
    // the document and on an error, whether met here or while the caller read the stream
    // itself (the stream's hasError() tells which).
    bool readNextTag();

    // The tag read last.
    bool isStartTag() const { return xml.isStartElement(); }
    QStringRef name() const { return xml.name(); }
    QXmlStreamAttributes attributes() const { return xml.attributes(); }

    // The text of the element whose start tag was read last, by the reader's rule; a null
    // text when there is none. Asked for at most once per start tag.
    QString elementText();

    // The whole text content of the element whose start tag was read last. The stream then
    // stands on the element's end tag; an element inside it is an error.
    QString wholeElementText() { return xml.readElementText(); }

    // Passes over the element whose start tag was read last, with everything inside it. The
    // stream then stands on the element's end tag. Not after elementText.
    void skipElement() { xml.skipCurrentElement(); }

private:
    QXmlStreamReader &xml;
    const TextRule rule;
    // elementText stopped on a token that is not text: readNextTag looks at it before it reads
    // on.
    bool tokenPending = false;
};
