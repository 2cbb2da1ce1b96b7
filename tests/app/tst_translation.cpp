// The program in Russian: the translation the build compiled, loaded at start-up with
// `Language ru`, gives Russian menus and standard docks that are named and found by their
// Russian names, a received message is still counted in the History dock, a numbered queue
// dock is named and closed in Russian, and the program run from outside writes its
// diagnostics in Russian. The translation source itself has every text finished and keeps
// the placeholders of each.
#include "app/frame/outputdock.h"
#include "app/frame/tadocknames.h"
#include "app/mainwindow.h"
#include "common/qtmessages.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "programfixture.h"
#include "startupfixture.h"
#include "tables/cmdtreedock.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravinquedock.h"
#include "tables/dravintablemodel.h"
#include "model/dravinconfigdata.h"
#include "transport/kiss.h"
#include "transport/udp_packetsender.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTcpServer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Copies the compiled translation to where the program in `dir` loads it from.
bool installTranslation(const QString &dir)
{
    // A relative translationFile() is resolved against `dir`; an absolute one would be taken as it
    // is.
    const QString target = QDir(dir).filePath(Startup::translationFile());
    // The folder has to exist before the copy, so a failed mkpath ends the expression early.
    // QFile::copy does not overwrite: a second call for the same directory returns false.
    return QDir().mkpath(QFileInfo(target).path())
           && QFile::copy(QStringLiteral(DRAVIN_RU_QM), target);
}

// Sets `Language` to "ru" in the configuration file of the program in `dir`.
bool chooseRussian(const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("resources/config.xml"));
    QString xml = QString::fromUtf8(testsupport::readFile(path));
    // The lazy `.*?` stops at the first ParmValue after the Language name, so the values of later
    // parameters stay untouched. The dot has to match line ends too, since name and value may
    // stand on separate lines.
    const QRegularExpression language(
        QStringLiteral("(<ParmName>Language</ParmName>.*?<ParmValue>)[^<]*(</ParmValue>)"),
        QRegularExpression::DotMatchesEverythingOption);
    // Replacing without a match would quietly leave the text as it was, and the program would then
    // run in its former language. A missing parameter is therefore returned as a failure.
    if (!xml.contains(language))
        return false;
    // `\1` and `\2` put back the markup around the value, so only the text between the ParmValue
    // tags changes: `<ParmValue>en</ParmValue>` becomes `<ParmValue>ru</ParmValue>`.
    xml.replace(language, QStringLiteral("\\1ru\\2"));
    return testsupport::writeFile(path, xml.toUtf8());
}

// One message of a .ts translation source, together with the context it was listed under.
struct TsEntry {
    QString context;
    QString source;
    QString translation;
    QString type; // empty for a finished translation
};

// Reads the file as a stream in which a context's name comes before its messages and each source
// before its translation. A file that cannot be opened or parsed gives an empty list, so a caller
// must check the size before it trusts a loop over the entries.
QList<TsEntry> tsEntries(const QString &path)
{
    QList<TsEntry> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            // The entry starts with an empty translation, so a source that no translation element
            // follows still ends up in the list and is reported as unfinished.
            out.append({context, xml.readElementText(), QString(), QString()});
        } else if (xml.name() == QLatin1String("translation") && !out.isEmpty()) {
            // The attribute must be read first: readElementText moves the reader on to the end
            // tag, where the attributes of the start tag are gone.
            out.last().type = xml.attributes().value(QLatin1String("type")).toString();
            out.last().translation = xml.readElementText();
        }
    }
    // Entries read before the error are dropped as well, so half a file cannot pass for a whole
    // one. A child element inside one of the elements read here also counts as an error, because
    // readElementText accepts plain text only.
    if (xml.hasError())
        out.clear();
    return out;
}

// The placeholders of a text, sorted: %1 ... %9 (also %L1 ...) and %n.
QStringList placeholders(const QString &text)
{
    // Matches one digit at most, so `%12` counts as `%1`. `%L1` and `%1` are captured as different
    // texts and do not stand in for each other.
    static const QRegularExpression pattern(QStringLiteral("%(L?[1-9]|n)"));
    QStringList out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(0);
    // A translation may change the order of the values: `%3 ... %1 ... %2` and `%1 ... %2 ... %3`
    // both give %1, %2, %3. Repeats are kept, so a placeholder used twice in one text and once in
    // the other makes a difference.
    out.sort();
    return out;
}

// Leaves out separators, so that first() and last() of the result are real entries. The texts keep
// their `&` mnemonic marks, which the expected strings must therefore contain.
QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions) {
        if (!a->isSeparator())
            out << a->text();
    }
    return out;
}

// The search goes through the whole widget tree below `w` and also returns labels that are hidden
// at the moment.
QStringList labelTexts(const QWidget *w)
{
    QStringList out;
    for (const QLabel *label : w->findChildren<QLabel *>())
        out << label->text();
    return out;
}

} // namespace

// The tests share one running program, started in initTestCase, and Qt Test runs them in the order
// of the slots below. What one test does to the window or the History is still there for the next,
// so a test should compare with the state it finds, as the message count does.
class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTextTranslatedWithItsPlaceholders();
    void menusInRussian();
    void standardDocksNamedAndFoundInRussian_data();
    void standardDocksNamedAndFoundInRussian();
    void receivedMessageCountedInHistory();
    void historyButtonsShowTheirWholeTexts();
    void treeFilterFieldKeepsRoomForText();
    void treeBoxesShowTheirWholeTexts();
    void historyHeadersShowTheirWholeTexts();
    void windowFitsASmallScreen();
    void parameterGroupAllInRussian();
    void numberedDockNamedAndClosedInRussian();
    void programWritesRussianDiagnostics();
    void qtStandardTextsInRussian();
    void linkDiagnosticsInRussian();
    void openLogReportedInRussian();
    void diagnosticTextsTranslated_data();
    void diagnosticTextsTranslated();

private:
    // Made before the program starts and released after it has gone.
    std::unique_ptr<WorkDir> m_dir;
    // Declared before m_start, so it also outlives the program that was started from it.
    std::unique_ptr<Args> m_args;
    std::unique_ptr<Startup> m_start;
    // The UDP port given to the program as UdpPortName; receivedMessageCountedInHistory sends its
    // datagram there.
    quint16 m_port = 0;
};

void TestTranslation::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves; this call makes
    // sure that the icons are.
    Q_INIT_RESOURCE(icons);
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(testsupport::copySampleResources());
    // Must come before start(), because the translation is loaded during start-up. On failure the
    // message shows the path the file was to be copied from.
    QVERIFY2(installTranslation(QDir::currentPath()), DRAVIN_RU_QM);
    m_port = testsupport::freeUdpPort();
    m_args = std::make_unique<Args>(QStringList{"Language", "ru", "ErrorLogFile", "err.log",
                                                "UdpPortName", QString::number(m_port)});
    m_start = start(*m_args);
    // The later tests depend on both checks. When initTestCase fails, Qt Test does not run them,
    // so a missing translation shows up once here and not as a row of wrong texts.
    QVERIFY(m_start->translationLoaded());
    QVERIFY(m_start->connector());
}

void TestTranslation::cleanupTestCase()
{
    // m_start is still null when initTestCase gave up before start(), for instance because the
    // resources could not be copied.
    if (m_start)
        runAndQuit(*m_start);
    // The program goes first and its directory last, so that nothing it does while closing finds
    // the directory already removed.
    m_start.reset();
    m_dir.reset();
}

void TestTranslation::everyTextTranslatedWithItsPlaceholders()
{
    const QList<TsEntry> entries =
        tsEntries(testsupport::sourceDir() + QStringLiteral("/translations/tervane_app_ru.ts"));
    // An empty list would pass the loop below without a single check; this bound catches a source
    // that is missing, malformed or badly cut down.
    QVERIFY(entries.size() > 400);
    QStringList faults;
    // Faults are collected and shown together, so one run names each text that needs work instead
    // of stopping at the first.
    for (const TsEntry &e : entries) {
        const QString where = e.context + QStringLiteral(": \"") + e.source + QLatin1Char('"');
        // A finished message carries no type attribute. Any type at all is a fault, so entries
        // that lupdate marks as vanished or obsolete have to be removed from the source as well.
        if (!e.type.isEmpty() || e.translation.isEmpty())
            faults << where + QStringLiteral(" is not finished (") + e.type + QLatin1Char(')');
        else if (placeholders(e.translation) != placeholders(e.source))
            faults << where + QStringLiteral(" has other placeholders: ") + e.translation;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestTranslation::menusInRussian()
{
    MainWindow *w = m_start->mainWindow();
    QCOMPARE(actionTexts(w->menuBar()->actions()),
             QStringList({"&Файл", "Вид", "&Окно", "&Справка"}));
    const QMenu *file = w->menuBar()->actions().first()->menu();
    QVERIFY(file);
    QCOMPARE(actionTexts(file->actions()).first(), QStringLiteral("Открыть журнал..."));
    QCOMPARE(actionTexts(file->actions()).last(), QStringLiteral("В&ыход"));
}

// `name` is the untranslated dock name, `russian` the text dockName() must turn it into, and
// `kind` the exact class of the dock. The class is kept as text because each row has a different
// one.
void TestTranslation::standardDocksNamedAndFoundInRussian_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QByteArray>("kind");

    QTest::newRow("tree") << QByteArray(TA_DOCK_WIDGET_NAME_TREE) << "Дерево"
                          << QByteArray(CmdTreeDockWidget::staticMetaObject.className());
    QTest::newRow("hex view") << QByteArray(TA_DOCK_WIDGET_NAME_HEXVIEW) << "Hex-просмотр"
                              << QByteArray(DravinHexDockWidget::staticMetaObject.className());
    QTest::newRow("history") << QByteArray(TA_DOCK_WIDGET_NAME_HISTORY) << "История"
                             << QByteArray(DravinHistoryDockWidget::staticMetaObject.className());
    QTest::newRow("fields") << QByteArray(TA_DOCK_WIDGET_NAME_FIELDS) << "Поля"
                            << QByteArray(DravinFieldsTADockWidget::staticMetaObject.className());
    QTest::newRow("output") << QByteArray(TA_DOCK_WIDGET_NAME_OUTPUT) << "Вывод"
                            << QByteArray(OutputDockWidget::staticMetaObject.className());
}

void TestTranslation::standardDocksNamedAndFoundInRussian()
{
    // These names must match the columns of the _data function, in spelling and in type.
    QFETCH(QByteArray, name);
    QFETCH(QString, russian);
    QFETCH(QByteArray, kind);
    MainWindow *w = m_start->mainWindow();

    QCOMPARE(dockName(name.constData()), russian);
    // The search uses the common base class, so a dock of the wrong kind is still found and is
    // then reported by the class comparison below.
    auto *dock = w->findChild<TADockWidget *>(dockName(name.constData()));
    QVERIFY(dock);
    QCOMPARE(QByteArray(dock->metaObject()->className()), kind);
    // windowTitle() returns the title as it was set, with Qt's `[*]` mark for unsaved changes
    // still in it.
    QCOMPARE(dock->windowTitle(), russian + QStringLiteral(" [*]"));
    // No dock may keep the untranslated name as its object name, or lookups by the two names would
    // lead to different docks.
    QVERIFY(!w->findChild<TADockWidget *>(QString::fromLatin1(name)));
    // The Window menu lists the dock by its Russian name.
    QVERIFY(actionTexts(w->windowMenu()->actions()).contains(russian));
}

void TestTranslation::receivedMessageCountedInHistory()
{
    MainWindow *w = m_start->mainWindow();
    DravinHistoryDockWidget *history = w->historyDock();
    QCOMPARE(history, w->findChild<DravinHistoryDockWidget *>(dockName(TA_DOCK_WIDGET_NAME_HISTORY)));
    // Counting from the present value keeps the test independent of messages received earlier.
    const quint32 before = history->inCount();

    QUdpSocket peer;
    const QByteArray wire = housekeepingWire(7400);
    QCOMPARE(peer.writeDatagram(wire, QHostAddress::LocalHost, m_port), qint64(wire.size()));
    // The datagram is read in the program's event loop, which QTRY_COMPARE keeps running while it
    // waits; a plain comparison here would come too early.
    QTRY_COMPARE(history->inCount(), before + 1);

    // The counter labels follow the count on the dock's next tick.
    const QString inLabel = QStringLiteral("Вх: %1").arg(before + 1);
    // With no message before this one the expected label is `Вх: 1`. On a timeout the message
    // lists the labels that were there.
    QTRY_VERIFY2(labelTexts(history).contains(inLabel),
                 qPrintable(labelTexts(history).join(QStringLiteral(" | "))));

    DravinTableModel *model = w->historyModel().data();
    // The views get the row with the next block of received rows.
    QTRY_COMPARE(quint32(model->rowCount()), model->getRecordCount());
    // The newest message is taken to be the last row, which holds only once the wait above has
    // seen the model catch up with its record count.
    const QModelIndex last = model->index(model->rowCount() - 1, DravinTableModel::COL_STATUS);
    QCOMPARE(model->data(last).toString(), QStringLiteral("Принято"));
    QCOMPARE(model->data(last.siblingAtColumn(DravinTableModel::COL_DIR)).toString(),
             QStringLiteral("Вх"));
}

void TestTranslation::historyButtonsShowTheirWholeTexts()
{
    DravinHistoryDockWidget *history = m_start->mainWindow()->historyDock();
    QStringList texts;
    QStringList clipped;
    for (QPushButton *button : history->findChildren<QPushButton *>()) {
        texts << button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        // The style's contents rectangle is what the button's frame leaves for the label. A text
        // of 50 pixels in contents 46 pixels wide is cut off, even if the button itself is 60
        // pixels wide.
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (contents.width() < button->fontMetrics().horizontalAdvance(button->text()))
            clipped << button->text();
    }
    texts.sort();
    // Comparing the full set first gives the next check its worth: if no buttons were found,
    // `clipped` would be empty too. The sort makes the result independent of the order of
    // creation.
    QCOMPARE(texts, (QStringList{"Вид", "Выкл", "ОК", "Сброс"}));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
}

void TestTranslation::treeFilterFieldKeepsRoomForText()
{
    MainWindow *w = m_start->mainWindow();
    // Widths are meaningful only after the window has been shown and its layouts have run.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    CmdTreeDockWidget *tree = w->treeDock();
    QVERIFY(tree->isVisible());
    auto *filter = tree->findChild<QLineEdit *>();
    QVERIFY(filter);
    // The long Russian check-box texts beside it leave it room for ten characters at least.
    QVERIFY2(filter->width() >= 10 * filter->fontMetrics().horizontalAdvance(QLatin1Char('x')),
             qPrintable(QString::number(filter->width())));
}

// The long Russian texts of the Tree's check boxes stay in sight at the first arrangement:
// each box is shown whole inside the dock, beside or below the filter field, clear of the tree.
void TestTranslation::treeBoxesShowTheirWholeTexts()
{
    MainWindow *w = m_start->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    CmdTreeDockWidget *tree = w->treeDock();
    auto *view = tree->findChild<QTreeView *>();
    QVERIFY(view);
    // The dock's inner widget is the common frame of reference: the tree view and the boxes may
    // sit in nested widgets, so mapTo brings their corners into its coordinates before rectangles
    // are compared.
    const QRect dock = tree->widget()->rect();
    const QRect viewRect(view->mapTo(tree->widget(), QPoint()), view->size());
    QStringList texts;
    QStringList faults;
    for (QCheckBox *box : tree->findChildren<QCheckBox *>()) {
        texts << box->text();
        const QRect rect(box->mapTo(tree->widget(), QPoint()), box->size());
        // The cases go from the coarsest fault to the finest, and each box reports only the first
        // that applies. A hidden box is not measured, since its geometry may be out of date.
        if (!box->isVisible())
            faults << box->text() + QStringLiteral(" hidden");
        else if (box->width() < box->sizeHint().width())
            faults << QStringLiteral("%1 %2 px wide, needs %3")
                          .arg(box->text())
                          .arg(box->width())
                          .arg(box->sizeHint().width());
        else if (!dock.contains(rect) || rect.intersects(viewRect))
            faults << QStringLiteral("%1 at %2,%3 outside the dock or over the tree")
                          .arg(box->text())
                          .arg(rect.x())
                          .arg(rect.y());
    }
    texts.sort();
    // Guards against a check that passes because no box was found, and fails when a box is added
    // without its Russian text being listed here.
    QCOMPARE(texts, (QStringList{"Отсеивать неизвестные", "Скрыть телеметрию"}));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// The History's column headers show their whole Russian texts at the first arrangement.
void TestTranslation::historyHeadersShowTheirWholeTexts()
{
    DravinHistoryDockWidget *history = m_start->mainWindow()->historyDock();
    auto *view = history->findChild<QTableView *>();
    QVERIFY(view);
    QHeaderView *header = view->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    // The style keeps this margin on both sides of a header text, so it counts twice below: a text
    // of 60 pixels with a margin of 4 needs a section of 68.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    QStringList shown;
    QStringList clipped;
    for (int column = 0; column < header->count(); ++column) {
        // A hidden section has size 0 and would be reported as clipped.
        if (header->isSectionHidden(column))
            continue;
        const QString text = view->model()->headerData(column, Qt::Horizontal).toString();
        shown << text;
        if (header->sectionSize(column)
            < header->fontMetrics().horizontalAdvance(text) + 2 * margin)
            clipped << QStringLiteral("%1 (%2 px)").arg(text).arg(header->sectionSize(column));
    }
    // Not sorted, unlike the button texts: the columns are walked by logical index, so this also
    // fixes the order in which the model has them.
    QCOMPARE(shown, (QStringList{"Создано", "Получ.", "Отпр.", "Сообщ.", "Пакет",
                                 "Абс. время отправки"}));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
}

// The long Russian texts do not hold the window wider than a screen 1024 pixels wide, where
// everything the window holds must stay within reach.
void TestTranslation::windowFitsASmallScreen()
{
    MainWindow *w = m_start->mainWindow();
    // The hint is what the layouts work out from the texts. The explicit minimum checked below
    // overrides it when set, so both have to fit.
    QVERIFY2(w->minimumSizeHint().width() <= 1024,
             qPrintable(QString::number(w->minimumSizeHint().width())));
    QVERIFY(w->minimumWidth() <= 1024);
}

void TestTranslation::parameterGroupAllInRussian()
{
    QDialog *dialog = m_start->config()->configDialog();
    QVERIFY(dialog);
    QTableWidget *groups = nullptr;
    // The group list is recognised by its single column. If the dialog had several such tables,
    // the last one found would be used.
    for (QTableWidget *table : dialog->findChildren<QTableWidget *>()) {
        if (table->columnCount() == 1)
            groups = table;
    }
    // More than one row is required, so that the entry for all groups is not the only one.
    QVERIFY(groups && groups->rowCount() > 1);
    QCOMPARE(groups->horizontalHeaderItem(0)->text(), QStringLiteral("Группы"));
    QCOMPARE(groups->item(0, 0)->text(), QStringLiteral("Все"));
}

void TestTranslation::numberedDockNamedAndClosedInRussian()
{
    MainWindow *w = m_start->mainWindow();
    // The slot is called by name through the meta-object, which works whatever its access level.
    // Renaming it still compiles but makes this line fail.
    QVERIFY(QMetaObject::invokeMethod(w, "slotOnAddNewDravinQueDock"));
    // QPointer turns null when the dock is destroyed, which is how the end of this test notices
    // the closing.
    QPointer<DravinQueDockWidget> queue =
        w->findChild<DravinQueDockWidget *>(QStringLiteral("Очередь.2"));
    QVERIFY(queue);
    QCOMPARE(queue->actionAdd->text(), QStringLiteral("Закрыть"));
    // Its Close entry, compared with the translated text, closes it.
    queue->actionAdd->trigger();
    // Waits in the event loop, so a deletion that is put off until control returns there is seen
    // as well.
    QTRY_VERIFY(queue.isNull());
}

void TestTranslation::programWritesRussianDiagnostics()
{
    // This run has its own process, directory and port, so it does not disturb the program the
    // other tests share.
    const quint16 port = testsupport::freeUdpPort();
    ProgramRun run;
    QVERIFY(installTranslation(run.path(QString())));
    // Here Russian is chosen in the configuration file, whereas initTestCase chooses it by
    // argument, so both ways are covered.
    QVERIFY(chooseRussian(run.path(QString())));
    // The link is announced in Russian.
    QVERIFY2(startHeadlessOnUdp(run, port, QStringLiteral("hist"),
                                QStringLiteral("Будет использовано соединение UDP.")),
             qPrintable(run.output() + run.read(QStringLiteral("err.log"))));

    QUdpSocket peer;
    const QByteArray wire = housekeepingWire(7401);
    QCOMPARE(peer.writeDatagram(wire, QHostAddress::LocalHost, port), qint64(wire.size()));
    // The diagnostics are read only after the message has reached its log; by then the program has
    // started fully and has written its start-up lines.
    QVERIFY2(run.waitForText(housekeepingLog(QStringLiteral("hist")), housekeepingLineEnd(7401)),
             qPrintable(run.output()));

    // The missing start layout is reported with the Russian prefix and text.
    const QString log = run.read(QStringLiteral("err.log"));
    QVERIFY2(log.contains(QStringLiteral("ПРЕДУПРЕЖДЕНИЕ: Не найден файл расположения окон")),
             qPrintable(log));
    // One Russian line does not prove that the rest is translated, so the English prefix and the
    // English wording of the link announcement must be absent too.
    QVERIFY2(!log.contains(QStringLiteral("WARNING: ")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("will be used")), qPrintable(log));
}

// Qt's own texts follow the language too: the standard buttons of a message box (the quit
// prompt's Save / Discard / Cancel) and the labels and buttons of the file dialog.
void TestTranslation::qtStandardTextsInRussian()
{
    // Checked apart from the loading, so that a system without the package fails with its name and
    // not just with a translation that did not load.
    QVERIFY2(QFileInfo::exists(Startup::qtTranslationFile()),
             qPrintable(Startup::qtTranslationFile() + " (package qttranslations5-l10n)"));
    QVERIFY(m_start->qtTranslationLoaded());

    // The box is never shown: its standard buttons get their texts as they are created.
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Save)->text(), QStringLiteral("Сохранить"));
    QCOMPARE(box.button(QMessageBox::Discard)->text(), QStringLiteral("Отклонить"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));

    QFileDialog dialog(nullptr, QStringLiteral("t"));
    // A native dialog has no Qt child widgets, so the labels and buttons looked up below exist
    // only in Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode changes the accepting button from Open to Save, hence `&Сохранить` in the list
    // below.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The label names come from inside Qt's dialog. If one is not found, the returned text names
    // it, so the comparison fails readably instead of following a null pointer.
    auto label = [&](const char *name) {
        auto *l = dialog.findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
    };
    QCOMPARE(label("lookInLabel"), QStringLiteral("Перейти к:"));
    QCOMPARE(label("fileNameLabel"), QStringLiteral("&Имя файла:"));
    QCOMPARE(label("fileTypeLabel"), QStringLiteral("Типы файлов:"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QStringList texts;
    for (QAbstractButton *b : buttons->buttons())
        texts << b->text();
    texts.sort();
    QCOMPARE(texts, (QStringList{"&Сохранить", "Отмена"}));
}

// The links' own lines: a UDP port another program holds, a TNC that refuses the connection.
void TestTranslation::linkDiagnosticsInRussian()
{
    QUdpSocket holder;
    // Port 0 lets the system pick a free port. `holder` keeps it bound until the function ends, so
    // the sender cannot get it.
    QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const quint16 port = holder.localPort();
    // Must exist before Connect, since the lines to be checked are written during that call.
    QtMessages log;
    UDP_PacketSender sender;
    sender.Connect(QStringLiteral("127.0.0.1"), port);
    QVERIFY(!sender.listening());
    const QStringList udp = log.texts();
    QVERIFY2(udp.contains(QStringLiteral("Ошибка сокета QAbstractSocket::AddressInUseError")),
             qPrintable(udp.join('\n')));
    QVERIFY2(udp.contains(QStringLiteral("Ошибка IPv4. Готов к многоадресной отправке датаграмм "
                                         "группе 127.0.0.1 на порт %1")
                              .arg(port)),
             qPrintable(udp.join('\n')));
    // The busy port gives exactly one warning; the other lines are logged at other levels.
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    // Only the beginning is compared, because the reason in the brackets is not fixed by this
    // test.
    QVERIFY2(log.texts(QtWarningMsg).first().startsWith(
                 QStringLiteral("UDP-соединение: не удаётся слушать порт %1 (").arg(port)),
             qPrintable(udp.join('\n')));

    // Listening and closing again yields a port on which nobody answers, so the connection below
    // is refused at once instead of timing out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 tcpPort = closed.serverPort();
    closed.close();
    KISS kiss("Q3ZXV", "Q3ZXV", 0, 1);
    kiss.Connect(QStringLiteral("127.0.0.1"), tcpPort);
    // The refusal arrives through the event loop, so the log is read anew at each try. `log` still
    // holds the UDP lines as well.
    QTRY_VERIFY2(log.texts().contains(
                     QStringLiteral("Ошибка сокета QAbstractSocket::ConnectionRefusedError")),
                 qPrintable(log.texts().join('\n')));
}

// Open log says in Russian what it read.
void TestTranslation::openLogReportedInRussian()
{
    QVERIFY(testsupport::writeFile(QStringLiteral("empty.kss"), QByteArray()));
    QtMessages log;
    // The result 0 says that no frame was read. The file exists and is merely empty, so this is
    // the case of a log without frames, not of one that cannot be opened.
    QCOMPARE(m_start->mainWindow()->openLogFrom(QStringLiteral("empty.kss")), 0);
    // The whole list is compared, so a second warning would fail the test too.
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{QStringLiteral("Открытие журнала: в empty.kss нет ни одного годного "
                                        "кадра; ничего не прочитано.")});
}

// Context and source must repeat the program's text character by character, since they are the key
// of the lookup; a reworded message needs its row changed as well. Placeholders stay unfilled, so
// the expected beginnings contain %1 or %3 as they stand.
void TestTranslation::diagnosticTextsTranslated_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("russian"); // the beginning of the translation

    // Lines a test cannot easily provoke here: a log file moved away, a small receive buffer,
    // a count of frames read, Qt's translation missing.
    QTest::newRow("regular log moved away")
        << QByteArray("DravinLog")
        << QByteArray("DravinLog: the regular log %1 was removed or moved away; it is started "
                      "anew")
        << "DravinLog: обычный журнал %1 удалён или перемещён";
    QTest::newRow("receive buffer")
        << QByteArray("UDP_PacketSender")
        << QByteArray("UDP link: the system granted a receive buffer of %1 bytes only (%2 asked "
                      "for), so datagrams that come faster than they are read are lost sooner. "
                      "The system setting net.core.rmem_max limits it; e.g. sysctl -w "
                      "net.core.rmem_max=%2 raises it.")
        << "UDP-соединение: система выделила приёмный буфер";
    QTest::newRow("no port at all")
        << QByteArray("UDP_PacketSender")
        << QByteArray("UDP link: cannot listen on port %1 (%2), and no other port to send from "
                      "could be bound: the link neither receives nor sends.")
        << "UDP-соединение: не удаётся слушать порт %1 (%2), и";
    // The Russian sentence names the file first, so it begins with %3 although the source begins
    // with %1.
    QTest::newRow("frames read")
        << QByteArray("MainWindow")
        << QByteArray("Open log: %1 frame(s) with %2 message(s) read from %3.")
        << "Открытие журнала: из %3 прочитано";
    QTest::newRow("no reception log")
        << QByteArray("MainWindow")
        << QByteArray("%1: %2 is no reception log (.kss or .satnogs.csv); nothing was read.")
        << "%1: %2 — не журнал приёма";
    QTest::newRow("Qt's texts missing")
        << QByteArray("MainWindow")
        << QByteArray("Qt's own Russian texts were not found (%1): file dialogs and the buttons "
                      "of message boxes stay in English. The system package "
                      "qttranslations5-l10n installs them.")
        << "Русские тексты самой Qt не найдены (%1)";
}

void TestTranslation::diagnosticTextsTranslated()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QString, russian);
    // Without a matching entry translate() returns the source text itself, so a missing
    // translation fails below. That is why an expected beginning must reach past what both
    // languages share, such as `DravinLog: ` or `%1: %2 `.
    const QString text = QCoreApplication::translate(context.constData(), source.constData());
    QVERIFY2(text.startsWith(russian), qPrintable(text));
}

DRAVIN_WIDGET_TEST_MAIN(TestTranslation)
#include "tst_translation.moc"
