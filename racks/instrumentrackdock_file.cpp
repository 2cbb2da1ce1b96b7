// The rack file (".tir"): an XML document of the rack's name, its plots with their graph
// bindings, its command buttons with their records and its watches. Written through a
// temporary file that replaces the old one only when complete.

#include "racks/instrumentrackdock.h"

#include "app/frame/filechooser.h"
#include "racks/limitedgraph.h"
#include "racks/mainwindowrack.h"
#include "racks/trvcommandbutton.h"
#include "racks/trvcustomplot.h"
#include "racks/trvfieldview.h"

#include "model/filebounds.h"
#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"
#include "model/treeitem.h"
#include "model/xmltextmember.h"
#include "model/xmltokenreader.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QMenu>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString kSuffix = QStringLiteral(".tir");

// The rack directory with its closing "/" (also when given without one).
QString withSlash(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

// Skips an element the format does not know, with everything inside it.
void skipUnknown(XmlTokenReader &reader, const QString &where)
{
    qWarning().noquote() << QObject::tr("Rack file: unknown element %1 in %2 skipped")
                                .arg(quotedText(reader.name().toString()), where);
    reader.skipElement();
}

// The children whose text goes into a member, each read as its whole text content.
const XmlTextMember<CustomPlotSettings> kPlotTexts[] = {
    {"Title", &CustomPlotSettings::title, XmlText::Append},
    {"XName", &CustomPlotSettings::xName, XmlText::Append},
    {"YName", &CustomPlotSettings::yName, XmlText::Append},
};
const XmlTextMember<CPGraphSettings> kGraphTexts[] = {
    {"CPGDevAddr", &CPGraphSettings::devAddr, XmlNumber::Decimal},
    {"CPGMsgId", &CPGraphSettings::msgId, XmlNumber::Decimal},
    {"CPGFieldRecId", &CPGraphSettings::fieldRecId, XmlNumber::Decimal},
};
const XmlTextMember<CommandButtonSettings> kButtonTexts[] = {
    {"Title", &CommandButtonSettings::title, XmlText::Append},
    {"Description", &CommandButtonSettings::description, XmlText::Append},
};

// What a FieldView element names: the message (device address and id) and its field.
struct WatchValues {
    quint32 devAddr = 0;
    quint32 msgId = 0;
    quint32 fieldId = 0;
};
const XmlTextMember<WatchValues> kWatchTexts[] = {
    {"FVDevAddress", &WatchValues::devAddr, XmlNumber::SignedDecimal},
    {"FVMsgId", &WatchValues::msgId, XmlNumber::SignedDecimal},
    {"FVFieldId", &WatchValues::fieldId, XmlNumber::SignedDecimal},
};

// A floating-point number; 0 for text that is no finite number ("1e400", "inf", "nan", "abc").
double finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Saving

void InstrumentRackDockWidget::slotExportRackToFile(bool checked)
{
    // A rack loaded from a file goes back to it: a file of another name would hold a second
    // rack of this name, and both would open at the next start.
    const QString proposed =
        m_fileName.isEmpty() ? withSlash(rackPath) + objectName() + kSuffix : m_fileName;
    QString path = proposed;
    if (!checked) {
        path = FileChooser::saveFileName(this, tr("Save instrumental rack to file"), proposed,
                                            tr("Tervane instrument rack (*.tir)"));
        if (path.isEmpty() || path == kSuffix || QFileInfo(path).fileName() == kSuffix)
            return;
        if (!path.endsWith(kSuffix, Qt::CaseInsensitive))
            path += kSuffix;
    }
    // A rack that could not be written keeps its mark: it is not saved.
    if (exportRackToFile(path)) {
        m_fileName = path;
        setWindowModified(false);
    }
}

bool InstrumentRackDockWidget::exportRackToFile(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << tr("Can't create file %1").arg(quotedText(path));
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("InstrumentRack"));
    xml.writeTextElement(QStringLiteral("RackName"), objectName());

    auto decimal = [](double value) { return QString::number(value, 'g', 6); };
    // The binding of every graph: the key of the graph's first entry.
    QHash<const LimitedGraph *, CPGraphSettings> bindingOf;
    bindingOf.reserve(settingsGraphMap.size());
    for (auto it = settingsGraphMap.cbegin(); it != settingsGraphMap.cend(); ++it) {
        if (!bindingOf.contains(it.value()))
            bindingOf.insert(it.value(), it.key());
    }
    for (TrvCustomPlot *plot : qAsConst(plotList)) {
        const CustomPlotSettings &s = plot->settings;
        xml.writeStartElement(QStringLiteral("CustomPlot"));
        xml.writeTextElement(QStringLiteral("Title"), s.title);
        xml.writeTextElement(QStringLiteral("Legend"), s.legend ? QStringLiteral("1")
                                                                : QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("XName"), s.xName);
        xml.writeTextElement(QStringLiteral("XMin"), QString::number(s.xMin));
        xml.writeTextElement(QStringLiteral("XMax"), QString::number(s.xMax));
        xml.writeTextElement(QStringLiteral("YName"), s.yName);
        xml.writeTextElement(QStringLiteral("YMin"), QString::number(s.yMin));
        xml.writeTextElement(QStringLiteral("YMax"), QString::number(s.yMax));
        xml.writeTextElement(QStringLiteral("MaxPoints"), decimal(s.maxPoints));
        xml.writeTextElement(QStringLiteral("MaxVisible"), decimal(s.maxVisible));
        for (int i = 0; i < plot->graphCount(); ++i) {
            // Only bound graphs are written.
            const auto found = bindingOf.constFind(plot->limitedGraph(i));
            if (found == bindingOf.constEnd())
                continue;
            const CPGraphSettings *binding = &found.value();
            xml.writeStartElement(QStringLiteral("CPGraph"));
            xml.writeTextElement(QStringLiteral("CPGDevAddr"), QString::number(binding->devAddr));
            xml.writeTextElement(QStringLiteral("CPGMsgId"), QString::number(binding->msgId));
            xml.writeTextElement(QStringLiteral("CPGFieldRecId"),
                                 QString::number(binding->fieldRecId));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }

    for (TrvCommandButton *button : qAsConst(buttonList)) {
        xml.writeStartElement(QStringLiteral("CommandButton"));
        xml.writeTextElement(QStringLiteral("Title"), button->objectName());
        xml.writeTextElement(QStringLiteral("Description"), button->toolTip());
        for (const QSharedPointer<DravinTableRecord> &rec : button->commandQueue())
            xml.writeTextElement(QStringLiteral("CommandPacket"), rec->toStr());
        xml.writeEndElement();
    }

    for (TrvFieldView *watch : qAsConst(watchList)) {
        xml.writeStartElement(QStringLiteral("FieldView"));
        const quint32 device = watch->item ? watch->item->mapTag.DevAddress : 0;
        const quint32 message =
            watch->item && watch->item->packet ? watch->item->packet->PacId : 0;
        xml.writeTextElement(QStringLiteral("FVDevAddress"), QString::number(device));
        xml.writeTextElement(QStringLiteral("FVMsgId"), QString::number(message));
        xml.writeTextElement(QStringLiteral("FVFieldId"), QString::number(watch->fieldId));
        xml.writeEndElement();
    }
    xml.writeEndElement();  // no end of document: no line feed after the last tag

    if (xml.hasError() || !commitSaveFile(file)) {
        qCritical().noquote() << tr("Can't create file %1").arg(quotedText(path));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

void InstrumentRackDockWidget::importRackFromFile(QString fName)
{
    if (fName.isEmpty())
        return;
    // A regular file of a rack's size only: a named pipe or a device would hold the start or
    // the window, or never end.
    QFile file;
    QString why;
    if (openRegularFile(file, fName, kMaxXmlFileBytes, &why) != RegularOpen::Opened) {
        qCritical().noquote() << tr("Can't open file %1").arg(quotedText(fName))
                                     + QLatin1Char('.') + reasonSentence(why);
        return;
    }
    m_fileName = fName;
    ui->groupWatch->hide();

    const QScopedValueRollback<bool> loading(m_loadingFile, true);
    QXmlStreamReader xml(&file);
    XmlTokenReader reader(xml, XmlTokenReader::FirstText);
    // Everything up to an InstrumentRack element is passed over, whatever encloses it.
    while (reader.readNextTag()) {
        if (reader.isStartTag() && reader.name() == QLatin1String("InstrumentRack"))
            m_readRackElement(&xml, fName);
    }
    if (xml.hasError()) {
        qCritical().noquote() << QStringLiteral("Error: Failed to parse file ") + quotedText(fName)
                                     + QStringLiteral(": ") + quotedText(xml.errorString());
    } else if (file.error() != QFileDevice::NoError) {
        qCritical().noquote() << QStringLiteral("Error: Cannot read file ") + quotedText(fName)
                                     + QStringLiteral(": ") + file.errorString();
    }
    file.close();
    setWindowModified(false);
}

// Every element reader below starts on its element's start tag and reads the children up to
// its end tag: a text child whole, a child it does not know skipped whole with a warning.

void InstrumentRackDockWidget::m_readRackElement(QXmlStreamReader *xml, const QString &path)
{
    XmlTokenReader reader(*xml, XmlTokenReader::FirstText);
    while (reader.readNextTag() && reader.isStartTag()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("RackName")) {
            const QString rackName = reader.wholeElementText();
            // A blank name would make a blank tab, tool-bar button and menu entries, and a
            // dock that a layout cannot name: the rack keeps the name it has.
            if (rackName.trimmed().isEmpty()) {
                qWarning().noquote() << tr("Rack file %1: the rack name is empty; the rack "
                                           "keeps the name %2")
                                            .arg(quotedText(path), quotedText(objectName()));
                continue;
            }
            setRackName(rackName);
        } else if (name == QLatin1String("CustomPlot")) {
            ReadPlotSettingsElement(xml);
        } else if (name == QLatin1String("CommandButton")) {
            readButtonSettingsElement(xml);
        } else if (name == QLatin1String("FieldView")) {
            readWatchSettingsElement(xml);
        } else {
            skipUnknown(reader, QStringLiteral("InstrumentRack"));
        }
    }
}

void InstrumentRackDockWidget::ReadPlotSettingsElement(QXmlStreamReader *xml)
{
    XmlTokenReader reader(*xml, XmlTokenReader::FirstText);
    CustomPlotSettings settings;
    QList<CPGraphSettings> graphs;
    while (reader.readNextTag() && reader.isStartTag()) {
        const QStringRef name = reader.name();
        if (const XmlTextMember<CustomPlotSettings> *text = findXmlTextMember(kPlotTexts, name)) {
            text->store(settings, reader.wholeElementText());
        } else if (name == QLatin1String("Legend")) {
            settings.legend = reader.wholeElementText() == QLatin1String("1");
        } else if (name == QLatin1String("XMin") || name == QLatin1String("XMax")) {
            reader.wholeElementText();  // the x range starts at the time of loading
        } else if (name == QLatin1String("YMin")) {
            settings.yMin = reader.wholeElementText().toLongLong();
        } else if (name == QLatin1String("YMax")) {
            settings.yMax = reader.wholeElementText().toLongLong();
        } else if (name == QLatin1String("MaxPoints")) {
            settings.maxPoints = finiteNumber(reader.wholeElementText());
        } else if (name == QLatin1String("MaxVisible")) {
            settings.maxVisible = finiteNumber(reader.wholeElementText());
        } else if (name == QLatin1String("CPGraph")) {
            CPGraphSettings binding;
            if (readGraphSettingsElement(xml, &binding))
                graphs.append(binding);
            else
                qCritical().noquote()
                    << tr("error parsing graph settings for pannel %1")
                           .arg(quotedText(settings.title));
        } else {
            skipUnknown(reader, QStringLiteral("CustomPlot"));
        }
    }
    if (xml->hasError())
        return;
    settings.xMin = QDateTime::currentMSecsSinceEpoch();
    settings.xMax = settings.xMin + 60000;
    TrvCustomPlot *plot = addCustomPlot(settings);
    for (const CPGraphSettings &binding : qAsConst(graphs))
        addGraphFromSettings(plot, binding);
}

bool InstrumentRackDockWidget::readGraphSettingsElement(QXmlStreamReader *xml,
                                                        CPGraphSettings *settings)
{
    if (!settings)
        return false;
    XmlTokenReader reader(*xml, XmlTokenReader::FirstText);
    while (reader.readNextTag() && reader.isStartTag()) {
        if (const XmlTextMember<CPGraphSettings> *text =
                findXmlTextMember(kGraphTexts, reader.name()))
            text->store(*settings, reader.wholeElementText());
        else
            skipUnknown(reader, QStringLiteral("CPGraph"));
    }
    return !xml->hasError();
}

bool InstrumentRackDockWidget::readButtonSettingsElement(QXmlStreamReader *xml)
{
    XmlTokenReader reader(*xml, XmlTokenReader::FirstText);
    CommandButtonSettings settings;
    QList<QSharedPointer<DravinTableRecord>> records;
    while (reader.readNextTag() && reader.isStartTag()) {
        const QStringRef name = reader.name();
        if (const XmlTextMember<CommandButtonSettings> *text =
                findXmlTextMember(kButtonTexts, name)) {
            text->store(settings, reader.wholeElementText());
        } else if (name == QLatin1String("CommandPacket")) {
            const QString text = reader.wholeElementText();
            QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
            if (!rec->fromStr(text, treeModel)) {
                qCritical().noquote()
                    << tr("Error reading queue file at \"%1\", insertion skipped")
                           .arg(quotedText(text));
            } else if (!rec->treeItem) {
                qCritical().noquote() << tr("Unknown command %1 for device %2, skipped")
                                             .arg(rec->message.msgId)
                                             .arg(rec->message.destination);
            } else {
                rec->status = DravinTableRecord::WAITSEND;
                records.append(rec);
            }
        } else {
            skipUnknown(reader, QStringLiteral("CommandButton"));
        }
    }
    if (xml->hasError())
        return false;
    QList<DravinTableRecord *> raw;
    for (const auto &rec : qAsConst(records))
        raw.append(rec.data());
    addCommandButton(settings)->setCommandQueue(raw);
    return true;
}

bool InstrumentRackDockWidget::readWatchSettingsElement(QXmlStreamReader *xml)
{
    XmlTokenReader reader(*xml, XmlTokenReader::FirstText);
    WatchValues watch;
    while (reader.readNextTag() && reader.isStartTag()) {
        if (const XmlTextMember<WatchValues> *text = findXmlTextMember(kWatchTexts, reader.name()))
            text->store(watch, reader.wholeElementText());
        else
            skipUnknown(reader, QStringLiteral("FieldView"));
    }
    if (xml->hasError())
        return false;
    return addWatchFromSettings({watch.devAddr, watch.msgId}, watch.fieldId);
}
