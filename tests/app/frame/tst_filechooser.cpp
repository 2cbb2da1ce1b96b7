// The questions for a file name: with no chooser set they open the file dialog with the
// question's caption, start, filters and kind; a chooser that is set answers instead. The
// dialog is driven only where its folder view cannot change the answer: it is cancelled, or it
// saves into an empty folder, or into one whose only file is the one the typed name stands for.
// A file to write of a chosen type gets that type's suffix when the operator typed none.
#include "common/fileanswers.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "app/frame/filechooser.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace {

// Runs `answer` on the file dialog once it shows; the dialog closes however `answer` ends.
class DialogAnswer
{
public:
    // Has to be created before the question is asked: the question blocks in the dialog's own
    // event loop, and this timer fires inside that loop. It must also live until the question
    // returns, as the callback uses its members.
    explicit DialogAnswer(std::function<void(QFileDialog *)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Another modal widget, such as a message box, fails the cast, and the timer goes on
            // polling until a file dialog is visible.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the answer runs, since the answer may open a nested event loop in
            // which the timer would fire again. One object therefore answers one dialog.
            m_timer.stop();
            shown = true;
            // The state is copied before the answer can close the dialog, because the tests
            // compare it after the question has returned.
            title = dialog->windowTitle();
            acceptMode = dialog->acceptMode();
            fileMode = dialog->fileMode();
            filters = dialog->nameFilters();
            folder = dialog->directory().absolutePath();
            parent = dialog->parentWidget();
            m_answer(dialog);
            // An answer that finds no widgets to drive, or whose choice is refused, leaves the
            // dialog open. Without this the question would not return and the test would hang.
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start(10);
    }

    // Tells a cancelled dialog from one that did not open, as both can give an empty path.
    bool shown = false;
    QString title;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList filters;
    QString folder;
    QWidget *parent = nullptr;

private:
    std::function<void(QFileDialog *)> m_answer;
    QTimer m_timer;
};

} // namespace

// The tests work in three ways: the real dialog driven by DialogAnswer, scripted answers in place
// of the dialog, and direct calls of suffixedName(), which need no dialog.
class TestFileChooser : public QObject
{
    Q_OBJECT
private slots:
    void dialogShowsTheQuestion_data();
    void dialogShowsTheQuestion();
    void savingIntoAnEmptyFolderGivesTheName();
    void aChooserAnswersInsteadOfTheDialog();
    void suffixedName_data();
    void suffixedName();
    void typedNameTakesTheChosenType_data();
    void typedNameTakesTheChosenType();
    void replacingAskedForTheSuffixedName();
};

void TestFileChooser::dialogShowsTheQuestion_data()
{
    // The enums travel as int, since a column's type has to be known to Qt's meta-type system; the
    // test casts the kind back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("typed");
    QTest::newRow("open") << int(FileQuestion::Open) << int(QFileDialog::AcceptOpen)
                          << int(QFileDialog::ExistingFile) << false;
    QTest::newRow("save") << int(FileQuestion::Save) << int(QFileDialog::AcceptSave)
                          << int(QFileDialog::AnyFile) << false;
    // Expects the same modes as the plain save: asking for a typed name must not change the kind
    // of dialog.
    QTest::newRow("save of a type") << int(FileQuestion::Save) << int(QFileDialog::AcceptSave)
                                    << int(QFileDialog::AnyFile) << true;
}

void TestFileChooser::dialogShowsTheQuestion()
{
    QFETCH(int, kind);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QFETCH(bool, typed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QWidget parent;
    DialogAnswer answer([](QFileDialog *dialog) { dialog->reject(); });
    const FileQuestion question{FileQuestion::Kind(kind), &parent, QStringLiteral("Pick one"),
                                dir.path(), QStringLiteral("Text (*.txt);;All (*)"), typed};
    QCOMPARE(FileChooser::ask(question).path, QString());
    QVERIFY(answer.shown);
    QCOMPARE(answer.title, QStringLiteral("Pick one"));
    QCOMPARE(int(answer.acceptMode), acceptMode);
    QCOMPARE(int(answer.fileMode), fileMode);
    // The one filter string is split at ";;", so the dialog lists two types.
    QCOMPARE(answer.filters, (QStringList{"Text (*.txt)", "All (*)"}));
    // Both sides are absolute paths, so the comparison does not depend on how the temporary path
    // is written.
    QCOMPARE(answer.folder, QDir(dir.path()).absolutePath());
    QCOMPARE(answer.parent, &parent);
}

void TestFileChooser::savingIntoAnEmptyFolderGivesTheName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QDir(dir.path()).absoluteFilePath(QStringLiteral("new.txt"));
    DialogAnswer answer([name](QFileDialog *dialog) {
        dialog->selectFile(name);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // cast opens access to it and the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(FileChooser::saveFileName(nullptr, QStringLiteral("Save"), dir.path()), name);
    QVERIFY(answer.shown);
}

void TestFileChooser::aChooserAnswersInsteadOfTheDialog()
{
    {
        // The inner block limits the life of the scripted answers; the dialog part below needs
        // them gone. The empty second answer stands for a cancelled question.
        testsupport::FileAnswers answers({QStringLiteral("first"), QString()});
        QCOMPARE(FileChooser::openFileName(nullptr, QStringLiteral("A"), QStringLiteral("s"),
                                           QStringLiteral("f")),
                 QStringLiteral("first"));
        QCOMPARE(FileChooser::saveFileName(nullptr, QStringLiteral("B")), QString());
        // Past its answers, a question is cancelled.
        QCOMPARE(FileChooser::openFileName(nullptr, QStringLiteral("C")), QString());
        // The third question counts too, although no answer was left for it.
        QCOMPARE(answers.questions.size(), 3);
        QCOMPARE(answers.questions.at(0).kind, FileQuestion::Open);
        QCOMPARE(answers.questions.at(0).start, QStringLiteral("s"));
        QCOMPARE(answers.questions.at(0).filter, QStringLiteral("f"));
        QCOMPARE(answers.questions.at(1).kind, FileQuestion::Save);
        QCOMPARE(answers.questions.at(1).caption, QStringLiteral("B"));
    }
    // Once the answers are gone, the dialog asks again.
    DialogAnswer answer([](QFileDialog *dialog) { dialog->reject(); });
    QCOMPARE(FileChooser::openFileName(nullptr, QStringLiteral("Again")), QString());
    QVERIFY(answer.shown);
    QCOMPARE(answer.title, QStringLiteral("Again"));
}

// The rows fix this rule: a name ending in a suffix from the listed filters stays as it is;
// otherwise the suffix of the selected filter's first pattern is appended, if that pattern gives a
// definite one.
void TestFileChooser::suffixedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expected");

    const QString pictures = QStringLiteral("PNG(*.png);;PDF(*.pdf);;All Files(*)");
    QTest::newRow("bare pattern") << "myprofile" << "*.tar" << "*.tar" << "myprofile.tar";
    QTest::newRow("has it") << "/d/myprofile.tar" << "*.tar" << "*.tar" << "/d/myprofile.tar";
    // The suffix is compared without regard to case, and the operator's spelling is kept.
    QTest::newRow("has it, upper case") << "P.TAR" << "*.tar" << "*.tar" << "P.TAR";
    // What follows the dot is not a listed suffix, so it counts as part of the name: ".tar" is
    // appended and ".profile" is not replaced.
    QTest::newRow("a dot, another suffix") << "my.profile" << "*.tar" << "*.tar"
                                           << "my.profile.tar";
    // The ".tar" of the folder must not pass for the file's own suffix.
    QTest::newRow("dotted folder") << "/d.tar/p" << "*.tar" << "*.tar" << "/d.tar/p.tar";
    QTest::newRow("named filter") << "log" << "CSV(*.csv)" << "CSV(*.csv)" << "log.csv";
    QTest::newRow("selected of several") << "battery2" << pictures << "PDF(*.pdf)"
                                         << "battery2.pdf";
    // The suffix is looked for in the whole filter list, not just in the selected type, so ".png"
    // stays although PDF is selected.
    QTest::newRow("another listed suffix kept") << "battery2.png" << pictures << "PDF(*.pdf)"
                                                << "battery2.png";
    QTest::newRow("unlisted suffix") << "battery2.gif" << pictures << "PDF(*.pdf)"
                                     << "battery2.gif.pdf";
    QTest::newRow("all files adds nothing") << "battery2" << pictures << "All Files(*)"
                                            << "battery2";
    // The suffix is everything after the star, here with two dots, and not just the part after the
    // last dot.
    QTest::newRow("first of several patterns") << "x" << "Logs (*.satnogs.csv *.kss)"
                                               << "Logs (*.satnogs.csv *.kss)"
                                               << "x.satnogs.csv";
    QTest::newRow("second pattern kept") << "x.kss" << "Logs (*.satnogs.csv *.kss)"
                                         << "Logs (*.satnogs.csv *.kss)" << "x.kss";
    // The "?" stands for an unknown character, so the pattern names no single suffix to append.
    QTest::newRow("wildcard suffix adds nothing") << "x" << "C(*.c?v)" << "C(*.c?v)" << "x";
    // A cancelled question must stay empty: with a suffix added, ".tar" would look like a chosen
    // file.
    QTest::newRow("cancelled") << "" << "*.tar" << "*.tar" << "";
}

void TestFileChooser::suffixedName()
{
    QFETCH(QString, name);
    QFETCH(QString, filters);
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    QCOMPARE(FileChooser::suffixedName(name, filters, selected), expected);
}

void TestFileChooser::typedNameTakesTheChosenType_data()
{
    QTest::addColumn<int>("downs");  // Down keys pressed in the type box
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("filter");

    // The number of Down keys is the place in the filter list the test passes: 0 is PNG, 1 JPG, 2
    // PDF and 3 all files.
    QTest::newRow("first type") << 0 << "battery2" << "battery2.png" << "PNG(*.png)";
    QTest::newRow("PDF") << 2 << "battery2" << "battery2.pdf" << "PDF(*.pdf)";
    // The filter returned is the type chosen in the box, even where the kept name carries the
    // suffix of another type. Path and filter can thus differ, here ".png" with PDF.
    QTest::newRow("PDF, name of another type") << 2 << "battery2.png" << "battery2.png"
                                               << "PDF(*.pdf)";
    QTest::newRow("PDF, name of no type") << 2 << "battery2.v1" << "battery2.v1.pdf"
                                          << "PDF(*.pdf)";
    QTest::newRow("all files") << 3 << "battery2" << "battery2" << "All Files(*)";
}

// The operator picks the type in the dialog's type box and types a name.
void TestFileChooser::typedNameTakesTheChosenType()
{
    QFETCH(int, downs);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, filter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DialogAnswer answer([downs, typed](QFileDialog *dialog) {
        // These are the object names inside Qt's own widget dialog; a native dialog has no such
        // children. If either is missing, the answer gives up, the dialog is rejected and the path
        // comparison below fails.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!types || !name)
            return;
        // Keys are used because they act as the operator's choice and make the box emit
        // activated(), which setting the index from code does not.
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClicks(name, typed);
        // Return accepts the dialog, so it has to come after both the type and the name.
        QTest::keyClick(name, Qt::Key_Return);
    });
    const FileChoice choice = FileChooser::saveTypedFile(
        nullptr, QStringLiteral("Save"), dir.path(),
        QStringLiteral("PNG(*.png);;JPG(*.jpg);;PDF(*.pdf);;All Files(*)"));
    QVERIFY(answer.shown);
    QCOMPARE(choice.path, QDir(dir.path()).absoluteFilePath(written));
    QCOMPARE(choice.filter, filter);
}

// The dialog asks before it replaces the file the typed name stands for, under the name with
// the chosen type's suffix.
void TestFileChooser::replacingAskedForTheSuffixedName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = QDir(dir.path()).absoluteFilePath(QStringLiteral("myprofile.tar"));
    QVERIFY(testsupport::writeFile(existing, "old"));
    QString asked;
    QTimer boxAnswer;
    // A second timer is needed for the question box, which opens while the file dialog's answer is
    // still running. Until then the active modal widget is the file dialog, which the cast passes
    // over. The timer is not stopped, so a repeated box would be closed as well and could not
    // block the test.
    QObject::connect(&boxAnswer, &QTimer::timeout, [&asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The text is taken before the box is closed, for the check after the dialog has returned.
        asked = box->text();
        box->done(QMessageBox::No);
    });
    boxAnswer.start(10);
    DialogAnswer answer([](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        // Typed without the suffix: no file called "myprofile" exists, so a question can come up
        // just for "myprofile.tar".
        QTest::keyClicks(name, QStringLiteral("myprofile"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Refused: the dialog stays open and is cancelled.
    QCOMPARE(FileChooser::saveTypedFile(nullptr, QStringLiteral("Save"), dir.path(),
                                        QStringLiteral("*.tar"))
                 .path,
             QString());
    QVERIFY(answer.shown);
    // Shows that the suffix was added before the dialog looked for an existing file. Added
    // afterwards, it would lead to "myprofile.tar" being replaced without a question.
    QVERIFY2(asked.contains(QStringLiteral("myprofile.tar")), qPrintable(asked));
    // The refused question must leave the file's content as it was.
    QCOMPARE(testsupport::readFile(existing), QByteArray("old"));
}

DRAVIN_WIDGET_TEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
