// The questions for a file name: with no chooser set they open the file dialog with the
// question's caption, start, filters and kind; a chooser that is set answers instead. The
// dialog is driven only where its folder view cannot change the answer: it is cancelled, or it
// saves into an empty folder.
#include "common/fileanswers.h"
#include "common/widgettestmain.h"
#include "app/frame/filechooser.h"

#include <QFileDialog>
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
    explicit DialogAnswer(std::function<void(QFileDialog *)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_timer.stop();
            shown = true;
            title = dialog->windowTitle();
            acceptMode = dialog->acceptMode();
            fileMode = dialog->fileMode();
            filters = dialog->nameFilters();
            folder = dialog->directory().absolutePath();
            parent = dialog->parentWidget();
            m_answer(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start(10);
    }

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

class TestFileChooser : public QObject
{
    Q_OBJECT
private slots:
    void dialogShowsTheQuestion_data();
    void dialogShowsTheQuestion();
    void savingIntoAnEmptyFolderGivesTheName();
    void aChooserAnswersInsteadOfTheDialog();
};

void TestFileChooser::dialogShowsTheQuestion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("open") << int(FileQuestion::Open) << int(QFileDialog::AcceptOpen)
                          << int(QFileDialog::ExistingFile);
    QTest::newRow("save") << int(FileQuestion::Save) << int(QFileDialog::AcceptSave)
                          << int(QFileDialog::AnyFile);
}

void TestFileChooser::dialogShowsTheQuestion()
{
    QFETCH(int, kind);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QWidget parent;
    DialogAnswer answer([](QFileDialog *dialog) { dialog->reject(); });
    const FileQuestion question{FileQuestion::Kind(kind), &parent, QStringLiteral("Pick one"),
                                dir.path(), QStringLiteral("Text (*.txt);;All (*)")};
    QCOMPARE(FileChooser::ask(question), QString());
    QVERIFY(answer.shown);
    QCOMPARE(answer.title, QStringLiteral("Pick one"));
    QCOMPARE(int(answer.acceptMode), acceptMode);
    QCOMPARE(int(answer.fileMode), fileMode);
    QCOMPARE(answer.filters, (QStringList{"Text (*.txt)", "All (*)"}));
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
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(FileChooser::saveFileName(nullptr, QStringLiteral("Save"), dir.path()), name);
    QVERIFY(answer.shown);
}

void TestFileChooser::aChooserAnswersInsteadOfTheDialog()
{
    {
        testsupport::FileAnswers answers({QStringLiteral("first"), QString()});
        QCOMPARE(FileChooser::openFileName(nullptr, QStringLiteral("A"), QStringLiteral("s"),
                                           QStringLiteral("f")),
                 QStringLiteral("first"));
        QCOMPARE(FileChooser::saveFileName(nullptr, QStringLiteral("B")), QString());
        // Past its answers, a question is cancelled.
        QCOMPARE(FileChooser::openFileName(nullptr, QStringLiteral("C")), QString());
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

DRAVIN_WIDGET_TEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
