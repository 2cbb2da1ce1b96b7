#include "model/xmltokenreader.h"

#include <QtTest>

Q_DECLARE_METATYPE(XmlTokenReader::TextRule)

namespace {

// What a file reader sees of `document`: "<name>" for a start tag, "name=text" for a start tag
// whose text it asks for (elements named v...), "<name/>" for an element it skips whole
// (elements named s...), "</name>" for an end tag, and "error" when the document is broken
// there.
QString walk(const QByteArray &document, XmlTokenReader::TextRule rule)
{
    QBuffer file;
    file.setData(document);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    XmlTokenReader reader(xml, rule);
    QStringList seen;
    while (reader.readNextTag()) {
        const QString name = reader.name().toString();
        if (!reader.isStartTag()) {
            seen << QLatin1String("</") + name + QLatin1Char('>');
        } else if (name.startsWith(QLatin1Char('v'))) {
            seen << name + QLatin1Char('=') + reader.elementText();
        } else if (name.startsWith(QLatin1Char('s'))) {
            reader.skipElement();
            seen << QLatin1Char('<') + name + QLatin1String("/>");
        } else {
            seen << QLatin1Char('<') + name + QLatin1Char('>');
        }
    }
    if (xml.hasError())
        seen << QStringLiteral("error");
    return seen.join(QLatin1Char(' '));
}

} // namespace

class TestXmlTokenReader : public QObject
{
    Q_OBJECT
private slots:
    void textAfterStartTag_data();
    void textAfterStartTag();
};

void TestXmlTokenReader::textAfterStartTag_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<XmlTokenReader::TextRule>("rule");
    QTest::addColumn<QString>("seen");

    const auto first = XmlTokenReader::FirstText;
    const auto next = XmlTokenReader::NextToken;

    // Device descriptions and the map pass over comments and processing instructions; the
    // configuration takes only the token right after the start tag.
    QTest::newRow("comment before the text, first text")
        << QByteArray("<r><v><!-- c -->x</v></r>") << first << "<r> v=x </v> </r>";
    QTest::newRow("comment before the text, next token")
        << QByteArray("<r><v><!-- c -->x</v></r>") << next << "<r> v= </v> </r>";
    QTest::newRow("instruction before the text, first text")
        << QByteArray("<r><v><?pi x?>y</v></r>") << first << "<r> v=y </v> </r>";
    QTest::newRow("only the first piece of text")
        << QByteArray("<r><v>a<!-- c -->b</v></r>") << first << "<r> v=a </v> </r>";
    QTest::newRow("white space kept")
        << QByteArray("<r><v> a b\n</v></r>") << first << "<r> v= a b\n </v> </r>";
    QTest::newRow("entities in one text")
        << QByteArray("<r><v>&lt;= &amp;</v></r>") << next << "<r> v=<= & </v> </r>";

    // A tag where the text would be: the first-text rule leaves it to be read next, the
    // next-token rule uses it up.
    QTest::newRow("empty element, first text")
        << QByteArray("<r><v/><w/></r>") << first << "<r> v= </v> <w> </w> </r>";
    QTest::newRow("empty element, next token")
        << QByteArray("<r><v/><w/></r>") << next << "<r> v= <w> </w> </r>";
    QTest::newRow("child first, first text")
        << QByteArray("<r><v><va>x</va>tail</v></r>") << first << "<r> v= va=x </va> </v> </r>";
    QTest::newRow("child first, next token")
        << QByteArray("<r><v><va>x</va>tail</v></r>") << next << "<r> v= </va> </v> </r>";

    // Nesting is not looked at: the children of any element come as tags of their own.
    QTest::newRow("inside an unknown element")
        << QByteArray("<r><u>junk<v>x</v></u></r>") << first << "<r> <u> v=x </v> </u> </r>";

    // A skipped element goes with its children, its end tag and the elements of its own
    // name inside it; reading goes on after it.
    QTest::newRow("skipped with everything inside")
        << QByteArray("<r><s>a<v>x</v><s><u/></s></s><v>y</v></r>") << first
        << "<r> <s/> v=y </v> </r>";
    QTest::newRow("skipped empty element")
        << QByteArray("<r><s/><v>y</v></r>") << next << "<r> <s/> v=y </v> </r>";
    QTest::newRow("broken inside a skipped element")
        << QByteArray("<r><s><u></s><v>y</v></r>") << first << "<r> <s/> error";

    QTest::newRow("broken after a text")
        << QByteArray("<r><v>x</r>") << first << "<r> v=x error";
    QTest::newRow("document ends inside a text")
        << QByteArray("<r><v>x") << first << "<r> v= error";
}

void TestXmlTokenReader::textAfterStartTag()
{
    QFETCH(QByteArray, document);
    QFETCH(XmlTokenReader::TextRule, rule);
    QFETCH(QString, seen);

    QCOMPARE(walk(document, rule), seen);
}

QTEST_GUILESS_MAIN(TestXmlTokenReader)
#include "tst_xmltokenreader.moc"
