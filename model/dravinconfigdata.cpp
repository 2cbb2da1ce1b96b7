/*
 * Loads named parameters from an XML file, overlays command-line values, answers lookups and
 * writes the file values back. Parsing gathers the texts of one parameter and stores it at its end
 * tag, in one container that both the lookup map and its group's map point to. Lookups and
 * command-line overrides go through the lookup map, while saving walks the groups, so a change
 * made through one is seen by the other. Loading has to come before the overrides: a parameter
 * read later under the same name would take the override's place in the lookup map.
 */
#include "model/dravinconfigdata.h"
#include "model/xmldocumentfile.h"
#include "model/filewrite.h"
#include "model/textnumbers.h"
#include "model/xmltextmember.h"
#include "model/xmltokenreader.h"
#include "model/quotedtext.h"

#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Holds parameters that stand outside a ConfigGroup. Saving writes them without a group element,
// so reading the file again brings them back here.
const QString kOtherGroup = QStringLiteral("Other");

// The texts of the group and the parameter being read.
struct ConfigTexts {
    QString group = kOtherGroup;
    // Kept non-null so that an empty value reads back as an empty (not a null) text.
    QString name{QLatin1String("")};
    QString description{QLatin1String("")};
    QString value{QLatin1String("")};
};

// The group name replaces the previous one, while the three parameter texts append and therefore
// have to be emptied at each Parameter start tag.
const XmlTextMember<ConfigTexts> kConfigTexts[] = {
    {"ConfigGroupName", &ConfigTexts::group, XmlText::Replace},
    {"ParmName", &ConfigTexts::name, XmlText::Append},
    {"ParmDesc", &ConfigTexts::description, XmlText::Append},
    {"ParmValue", &ConfigTexts::value, XmlText::Append},
};

} // namespace

DravinConfigData::DravinConfigData(const QString &path, QObject *parent) : QObject(parent)
{
    // The tables belong to the dialog, so releasing the dialog releases them too.
    dialog = new QDialog();
    paramsTable = new QTableWidget(0, 3, dialog);
    groupsTable = new QTableWidget(0, 1, dialog);
    fromXMLFile(path);
}

DravinConfigData::~DravinConfigData()
{
    // The dialog has no parent widget, so nothing else in the object tree would delete it.
    delete dialog;
}

int DravinConfigData::fromXMLFile(const QString &path)
{
    QTextStream out(stdout);
    if (path.isEmpty()) {
        out << "Usage: xmlstreamlint <path to XML file>\n";
        return -10;
    }
    QByteArray bytes;
    QString failure;
    if (!readXmlDocument(path, &bytes, &failure)) {
        out << failure;
        return -20;
    }

    QXmlStreamReader xml(bytes);
    // A value is the token right after its start tag: a comment there leaves the value empty.
    XmlTokenReader reader(xml, XmlTokenReader::NextToken);
    ConfigTexts texts;
    bool configSeen = false;

    while (reader.readNextTag()) {
        const QStringRef tag = reader.name();
        if (!reader.isStartTag()) {
            if (tag == QLatin1String("Parameter")) {
                // Storing waits for the end tag because the children may come in any order. The
                // group name is taken as it stands now, so ConfigGroupName must precede the
                // parameters of its group.
                m_addParameter(texts.group, texts.name, texts.value, texts.description);
                m_appendToList(texts.name, texts.value);
            } else if (tag == QLatin1String("ConfigGroup")) {
                // Without this, a parameter following the closed group directly under Config would
                // be filed in that group.
                texts.group = kOtherGroup;
            }
        } else if (const XmlTextMember<ConfigTexts> *text = findXmlTextMember(kConfigTexts, tag)) {
            text->store(texts, reader.elementText());
        } else if (tag == QLatin1String("Config")) {
            configSeen = true;
        } else if (tag == QLatin1String("ConfigVer")) {
            configVer = decimalNumber(reader.elementText());
        } else if (tag == QLatin1String("ConfigDate")) {
            configDate = QDate::fromString(reader.elementText(), Qt::TextDate);
        } else if (tag == QLatin1String("Parameter")) {
            if (!configSeen) {
                out << "Bad file format\n";
                return -20;
            }
            // A child element that is absent then yields an empty text instead of the previous
            // parameter's.
            texts.name = texts.description = texts.value = QLatin1String("");
        }
    }

    // The loop also ends on malformed XML, so only this check tells a complete document from a
    // broken one.
    if (xml.hasError()) {
        out << QStringLiteral("Error: %1 in file %2 at line %3, column %4.\n")
                   .arg(xml.errorString(), quotedText(path))
                   .arg(xml.lineNumber())
                   .arg(xml.columnNumber());
        return -30;
    }
    return 0;
}

void DravinConfigData::m_addParameter(const QString &group, const QString &name,
                                      const QString &value, const QString &description)
{
    QSharedPointer<DravinConfigDataContainer> c(new DravinConfigDataContainer);
    c->name = name;
    c->value = value;
    c->description = description;
    // Kept apart from `value` so that an override stays out of the file: with 5 read here and 7
    // given on the command line, lookups return 7 and saving still writes 5.
    c->fileValue = value;
    c->inFile = true;
    const QString key = name.toLower();
    // A repeated name replaces the earlier entry in the lookup map. If the two stood in different
    // groups, each group keeps its own container and lookups see the later one.
    groups[group].insert(key, c);
    params.insert(key, c);
}

void DravinConfigData::m_appendToList(const QString &name, const QString &value)
{
    // Repeats accumulate here although the lookup map keeps one value: KorvelMap read with a and
    // then b lists both, while getParameter returns b.
    if (name == QLatin1String("KorvelMap"))
        korvelMapList.append(value);
    else if (name == QLatin1String("DeviceDesc"))
        deviceDescList.append(value);
    else if (name == QLatin1String("InstrumentRack"))
        instrumentRackList.append(value);
}

void DravinConfigData::appendFromArgs(int argc, char **argv)
{
    // With argc 4 the pair at 1 and 2 is applied; at i = 3 the test 4 < 4 fails, so the last
    // argument is left out.
    for (int i = 1; argv && i + 1 < argc; i += 2) {
        if (!argv[i] || !argv[i + 1])
            break;
        const QString name = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        const QString key = name.toLower();
        // For an unknown name operator[] inserts a null pointer, and the reference lets the reset
        // below fill that map entry in place.
        QSharedPointer<DravinConfigDataContainer> &c = params[key];
        if (!c) {
            // Known for this run only: listed in "Other", not written unless edited.
            c.reset(new DravinConfigDataContainer);
            c->name = name;
            c->description = QLatin1String("");
            groups[kOtherGroup].insert(key, c);
        }
        // An existing parameter keeps its group, description and spelling.
        c->value = value.isNull() ? QString(QLatin1String("")) : value;
        m_appendToList(name, value);
    }
    populateParamsTable(params);
    populateSwitchers();
}

QString DravinConfigData::getParameter(const QString &name) const
{
    const QString key = name.toLower();
    const auto it = params.constFind(key);
    if (it == params.constEnd())
        return QString();
    // Dialog edits go straight into the shared container, so the earlier value has to come from
    // the pending copy: after an edit from 10 to 20 this returns 10 until the dialog closes.
    const auto pending = pendingEdits.constFind(key);
    const QString &v = pending != pendingEdits.constEnd() ? pending->value : (*it)->value;
    // A null text is reserved for a missing parameter, so an existing one without a value answers
    // with an empty text.
    return v.isNull() ? QString(QLatin1String("")) : v;
}

bool DravinConfigData::existParameter(const QString &name) const
{
    return params.contains(name.toLower());
}

void DravinConfigData::saveToFile(const QString &path)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("Config"));
        xml.writeTextElement(QStringLiteral("ConfigVer"), QStringLiteral("2"));
        xml.writeTextElement(QStringLiteral("ConfigDate"),
                             QDateTime::currentDateTimeUtc().toString(
                                 QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
        // Both maps iterate by key, so groups and parameters come out in key order, not in the
        // order they were read.
        for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
            const bool inGroup = g.key() != kOtherGroup;
            if (inGroup) {
                xml.writeStartElement(QStringLiteral("ConfigGroup"));
                xml.writeTextElement(QStringLiteral("ConfigGroupName"), g.key());
            }
            for (const QSharedPointer<DravinConfigDataContainer> &c : g.value()) {
                if (!c->inFile)
                    continue;
                xml.writeStartElement(QStringLiteral("Parameter"));
                xml.writeTextElement(QStringLiteral("ParmName"), c->name);
                xml.writeTextElement(QStringLiteral("ParmDesc"), c->description);
                xml.writeTextElement(QStringLiteral("ParmValue"), c->fileValue);
                xml.writeEndElement();
            }
            if (inGroup)
                xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        // The writer's error state is checked first, so a partly written document is never
        // committed; an uncommitted QSaveFile leaves the existing file untouched.
        if (!xml.hasError() && commitSaveFile(file))
            return;
    }
    qCritical() << QStringLiteral("Can't create file %1").arg(quotedText(path));
}
