// The table files of a table model: the text table file, the binary table block and the
// log-line parsers.

#include "common/dockfixtures.h"
#include "common/qtmessages.h"
#include "common/readerpipe.h"

#include "tables/editabletablemodel.h"
#include "tables/readonlytablemodel.h"
#include "common/testsupport.h"
#include "common/scopedworkdir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <cstdlib>
#include <limits>

using dockfixtures::Record;

namespace {

// Checks how a table model is written to and read from files, and how log lines are parsed. Most
// tests fill m_model through table(), which reads message lines into records, then save or load in
// a working directory of their own and compare file bytes, rows, return codes and captured
// messages. Loading is tested as all or nothing: a refused file leaves the rows that were there.
// FixedRowsModel stands in for tables too big or too damaged to build row by row, and CountingFile
// shows how far a load reads.
const QString kEcho = QStringLiteral("SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd");

// A record read from a message line (quietly: a length that differs from the description
// is kept).
Record lineRecord(TreeModel *tree, const QString &line)
{
    Record rec(new DravinTableRecord);
    QString notes;
    double time = 0;
    // The notes and time found in the line go to locals and are dropped; callers set those fields
    // on the record themselves. A line that does not read gives a null record.
    if (!rec->fromStr(notes, time, line, tree, true))
        return Record();
    return rec;
}

// A table whose rows are `rows` times the same record, and whose row `hole` (if any) has none:
// big or damaged tables without inserting every row.
class FixedRowsModel : public DravinTableModel
{
public:
    FixedRowsModel(quint32 rows, Record rec, int hole = -1)
        : DravinTableModel(nullptr), m_rec(std::move(rec)), m_hole(hole)
    {
        // Sets the inherited count directly, without inserting, so 65536 rows cost one record.
        m_recordCount = rows;
    }
    // The plain pointer stays valid after the temporary shared pointer is gone, because m_rec
    // keeps the record alive as long as the model.
    DravinTableRecord *itemAtRow(unsigned int row) override { return recordPtrAtRow(row).data(); }
    QSharedPointer<DravinTableRecord> recordPtrAtRow(unsigned int row) override
    {
        // A hole looks like a row past the end: both give null. The count is tested first, so the
        // default hole of -1 matches no row that exists.
        if (row >= m_recordCount || int(row) == m_hole)
            return Record();
        return m_rec;
    }

private:
    Record m_rec;
    int m_hole;
};

// A file that counts the bytes read from it.
class CountingFile : public QFile
{
public:
    using QFile::QFile;
    // Sum over the file's life; the tests read it after the load.
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = QFile::readData(data, maxSize);
        // readData() gives -1 on failure, which must not lower the sum.
        if (got > 0)
            bytesRead += got;
        return got;
    }
};

QStringList fileLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(testsupport::readFile(path)).split(QLatin1Char('\n'));
    // A file ending in a line feed splits into one empty part too many: "a\nb\n" gives three parts
    // and two lines. An empty file gives no lines. Only one such part is dropped, so a blank line
    // at the end still shows.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestTableFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savedLine_data();
    void savedLine();
    void savedTableReadsBack();
    void loadAppendsEveryLine();
    void rejectedLineAddsNothing();
    void blankLineEndsTheFile();
    void lineEnds_data();
    void lineEnds();
    void malformedLineQuotedInPart_data();
    void malformedLineQuotedInPart();
    void rowLimit_data();
    void rowLimit();
    void lineLimit_data();
    void lineLimit();
    void loadInsertsOneBlockValidatedOnce();
    void loadWithFillingOffStoresNothing();
    void unreadableOrUnwritableFile();
    void fileOfAnotherKind_data();
    void fileOfAnotherKind();
    void fileNameQuoted_data();
    void fileNameQuoted();
    void rowWithoutRecord();

    void blockOfTwoRows();
    void emptyTableGivesNoBlock();
    void blockLimits_data();
    void blockLimits();
    void blockNeverReadsPastTheRecord();
    void binaryFile();
    void aFullDiskIsNamed_data();
    void aFullDiskIsNamed();
    void historyOfReceivedRows();

    void logLine_data();
    void logLine();

private:
    // The test's model holding copies of the records read from `lines`; null when one fails.
    EditableTableModel *table(const QStringList &lines);

    // Declared before m_model, so it is destroyed after it: the models use its tree through a
    // plain pointer.
    recordfixtures::Spacecraft m_craft;
    std::unique_ptr<testsupport::ScopedWorkDir> m_workDir;  // each test's own
    std::unique_ptr<EditableTableModel> m_model;
};

void TestTableFiles::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestTableFiles::init()
{
    // Comes first because the tests name their files by relative paths, which lead into this
    // directory.
    m_workDir.reset(new testsupport::ScopedWorkDir);
    QVERIFY(m_workDir->isValid());
    // A new model for each data row, so ids, rows and the filling switch never carry over from the
    // one before.
    m_model.reset(new EditableTableModel(m_craft.tree.get()));
}

void TestTableFiles::cleanup()
{
    // Reversed order of init(): the model goes while its directory still exists.
    m_model.reset();
    m_workDir.reset();
}

EditableTableModel *TestTableFiles::table(const QStringList &lines)
{
    for (const QString &line : lines) {
        const Record rec = lineRecord(m_craft.tree.get(), line);
        // insertPacket() gives 0 when it stores nothing. Rows are appended to what m_model holds,
        // so after a failure the lines before the bad one stay in it.
        if (!rec || m_model->insertPacket(rec) == 0)
            return nullptr;
    }
    return m_model.get();
}

void TestTableFiles::savedLine_data()
{
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("shift") << false << 5.5 << "check" << kEcho + ", time:5.5, notes:check";
    // A calendar time loses its fraction in the file, cut and not rounded: .75 does not lift the
    // second. A shift keeps its digits, as the next rows show.
    QTest::newRow("calendar time, whole seconds")
        << true << 1714557600.75 << "" << kEcho + ", time:1714557600, notes:";
    QTest::newRow("shift without rounding")
        << false << 0.123456789 << "" << kEcho + ", time:0.123456789, notes:";
    QTest::newRow("zero shift") << false << 0.0 << "" << kEcho + ", time:0, notes:";
    // Large shifts are written with an exponent, so a reader of these files has to accept that
    // form.
    QTest::newRow("large shift") << false << 1e6 << "" << kEcho + ", time:1e+06, notes:";
    // CR LF becomes one space, a lone LF or CR one space each. Left as they are, they would split
    // the row into several lines.
    QTest::newRow("line breaks in the notes")
        << false << 1.0 << "first\r\nsecond\nthird\r" << kEcho + ", time:1, notes:first second third ";
}

void TestTableFiles::savedLine()
{
    QFETCH(bool, calendar);
    QFETCH(double, time);
    QFETCH(QString, notes);
    QFETCH(QString, expected);

    QVERIFY(table({kEcho}));
    DravinTableRecord *rec = m_model->itemAtRow(0);
    // The flag decides which of the two times is saved, so it is set together with the matching
    // field below.
    rec->isAbsTime = calendar;
    (calendar ? rec->absTime : rec->timeShift) = time;
    rec->notes = notes;

    QCOMPARE(m_model->slotSaveTableNative("table.que"), 1);
    // Compares bytes, so the single LF that ends the line is part of the check on any platform.
    QCOMPARE(testsupport::readFile("table.que"), (expected + '\n').toUtf8());
}

void TestTableFiles::savedTableReadsBack()
{
    // Notes that hold the other items, a line break and text beyond ASCII.
    const QString tricky = QStringLiteral("dir:0, time:99, data:ffff, Größe\nnext");
    // The third message has no data, which covers a line without a data item.
    QVERIFY(table({kEcho, kEcho, "SRC=0X5, DST=0X1A, MSGID=0X1, DLEN=0X0"}));
    m_model->itemAtRow(0)->timeShift = 2.5;
    m_model->itemAtRow(0)->notes = tricky;
    m_model->itemAtRow(1)->isAbsTime = true;
    m_model->itemAtRow(1)->absTime = 1900000000.9;
    m_model->itemAtRow(2)->timeShift = 1.0 / 3.0;
    QCOMPARE(m_model->slotSaveTableNative("table.que"), 1);
    // Three lines for three rows: the line break in the first row's notes did not start a fourth.
    QCOMPARE(fileLines("table.que").size(), 3);

    EditableTableModel loaded(m_craft.tree.get());
    QVERIFY(loaded.loadFromFile("table.que"));
    QCOMPARE(loaded.getRecordCount(), 3u);
    for (quint32 row = 0; row < 3; ++row) {
        DravinTableRecord *was = m_model->itemAtRow(row);
        DravinTableRecord *now = loaded.itemAtRow(row);
        QCOMPARE(now->toStr(), was->toStr());
        QCOMPARE(now->direction, int(DravinTableRecord::DIR_OUT));
        QCOMPARE(now->isAbsTime, was->isAbsTime);
        // QCOMPARE compares doubles with a small relative tolerance, so a third passes if about
        // twelve digits survive the text.
        QCOMPARE(now->timeShift, was->timeShift);
    }
    // Everything after "notes:" belongs to the notes, so the "time:99" and "data:ffff" inside them
    // change neither the shift nor the data checked below.
    QCOMPARE(loaded.itemAtRow(0)->notes, QString(tricky).replace('\n', ' '));
    QCOMPARE(loaded.itemAtRow(0)->dataBytes, QByteArray::fromHex("abcd"));
    // The fraction .9 was lost on saving, which is why this compares with a literal and not with
    // the saved record.
    QCOMPARE(loaded.itemAtRow(1)->absTime, 1900000000.0);
}

void TestTableFiles::loadAppendsEveryLine()
{
    QVERIFY(table({kEcho}));
    QVERIFY(testsupport::writeFile(
        "in.que", (kEcho + ", time:0.5, notes:a\n"
                   "SRC=0X1A, DST=0X5, MSGID=0X1F, DLEN=0X2, data:0102, time:1700000000, notes:b\n"
                   "SRC=0X5, DST=0X1A, MSGID=0X77, DLEN=0X0, time:1, notes:unknown\n")
                      .toUtf8()));
    QVERIFY(m_model->loadFromFile("in.que"));
    // One row from before plus three from the file: loading appends and does not replace.
    QCOMPARE(m_model->getRecordCount(), 4u);
    QCOMPARE(m_model->itemAtRow(1)->timeShift, 0.5);
    QCOMPARE(m_model->itemAtRow(1)->notes, QStringLiteral("a"));
    // A received command becomes the command to send; a message without description stays.
    QCOMPARE(m_model->itemAtRow(2)->direction, int(DravinTableRecord::DIR_OUT));
    // The same "time:" item serves both kinds: 1700000000 is taken as a calendar time, while 0.5
    // and 1 in the other lines are shifts.
    QVERIFY(m_model->itemAtRow(2)->isAbsTime);
    QCOMPARE(m_model->itemAtRow(3)->status, int(DravinTableRecord::MAPERR));
}

void TestTableFiles::rejectedLineAddsNothing()
{
    QVERIFY(table({kEcho}));
    const quint32 firstId = m_model->itemAtRow(0)->recId;
    // Gives one data byte for a length of 2 and has no notes item; it comes last, after two rows
    // that do read.
    const QString bad = QStringLiteral("SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:ab, time:1");
    QVERIFY(testsupport::writeFile(
        "in.que", (kEcho + ", time:1, notes:\n" + kEcho + ", time:2, notes:\n" + bad + "\n")
                      .toUtf8()));
    QtMessages messages;
    QVERIFY(!m_model->loadFromFile("in.que"));
    // The two good lines are not kept either, so a failed load can be repeated without doubling
    // rows.
    QCOMPARE(m_model->getRecordCount(), 1u);
    QCOMPARE(m_model->itemAtRow(0)->recId, firstId);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList("Error reading queue file at \"" + bad + "\", insertion aborted"));
}

void TestTableFiles::blankLineEndsTheFile()
{
    QVERIFY(testsupport::writeFile(
        "in.que", (kEcho + ", time:1, notes:\r\n\r\n" + kEcho + ", time:2, notes:\r\n").toUtf8()));
    QVERIFY(m_model->loadFromFile("in.que"));
    QCOMPARE(m_model->getRecordCount(), 1u);
    QCOMPARE(m_model->itemAtRow(0)->timeShift, 1.0);
    // The CR before the LF must not end up in the notes.
    QCOMPARE(m_model->itemAtRow(0)->notes, QString());
}

void TestTableFiles::lineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("notes");  // of the rows read, in order
    QTest::addColumn<int>("unread");         // non-empty lines after the empty line, if any

    const QByteArray a = (kEcho + ", time:1, notes:a").toUtf8();
    const QByteArray b = (kEcho + ", time:2, notes:b").toUtf8();
    const QByteArray c = (kEcho + ", time:3, notes:c").toUtf8();
    const QStringList abc{"a", "b", "c"};
    QTest::newRow("LF") << a + '\n' + b + '\n' + c + '\n' << abc << 0;
    QTest::newRow("CR LF") << a + "\r\n" + b + "\r\n" + c + "\r\n" << abc << 0;
    QTest::newRow("CR") << a + '\r' + b + '\r' + c + '\r' << abc << 0;
    // The last line counts as a row even without a line end.
    QTest::newRow("mixed, no end after the last line") << a + "\r\n" + b + '\r' + c << abc << 0;
    QTest::newRow("mixed, LF then CR") << a + '\r' + b + '\n' + c + "\r\n" << abc << 0;
    // Line ends converted once more: a CR LF file taken for an LF one (CR CR LF), an LF file
    // given CR after LF.
    QTest::newRow("CR CR LF") << a + "\r\r\n" + b + "\r\r\n" + c + "\r\r\n" << abc << 0;
    // Read byte by byte, LF CR could pass for an end and a blank line, which would stop the table
    // after the first row; here it is one end.
    QTest::newRow("LF CR") << a + "\n\r" + b + "\n\r" + c + "\n\r" << abc << 0;
    QTest::newRow("CR CR LF, no end after the last line")
        << a + "\r\r\n" + b + "\r\r\n" + c << abc << 0;
    // A blank line ends the table, whatever ends the lines; the rows after it are counted.
    QTest::newRow("LF LF: blank line") << a + "\n\n" + b + '\n' + c << QStringList{"a"} << 2;
    QTest::newRow("CR CR: blank line") << a + "\r\r" + b + '\r' << QStringList{"a"} << 1;
    QTest::newRow("LF CR LF CR: blank line")
        << a + "\n\r\n\r" + b + "\n\r" << QStringList{"a"} << 1;
    QTest::newRow("CR LF CR LF: blank line") << a + "\r\n\r\n" + b << QStringList{"a"} << 1;
    // The table ends at the blank line after b. Of what follows, c and a are counted and the
    // second blank line is not, which gives 2.
    QTest::newRow("CR CR LF CR CR LF: blank line")
        << a + "\r\r\n" + b + "\r\r\n\r\r\n" + c + "\r\r\n\r\r\n" + a + "\r\r\n"
        << QStringList{"a", "b"} << 2;
    // Blank lines hold nothing that could be lost, so the count is 0 and no warning is given.
    QTest::newRow("only blank lines after the blank line")
        << a + "\n" + b + "\n\n\n\r\n" << QStringList{"a", "b"} << 0;
}

void TestTableFiles::lineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, notes);
    QFETCH(int, unread);

    QVERIFY(testsupport::writeFile("in.que", file));
    QtMessages messages;
    QVERIFY(m_model->loadFromFile("in.que"));
    QStringList read;
    for (quint32 row = 0; row < m_model->getRecordCount(); ++row) {
        read << m_model->itemAtRow(row)->notes;
        // The lines a, b and c carry the times 1, 2 and 3, so a row's shift tells its place in the
        // file.
        QCOMPARE(m_model->itemAtRow(row)->timeShift, double(row + 1));
    }
    QCOMPARE(read, notes);
    QVERIFY(messages.texts(QtCriticalMsg).isEmpty());
    const QStringList expected =
        unread == 0 ? QStringList()
                    : QStringList(QStringLiteral("Queue file in.que: the table ends at the empty "
                                                 "line %1; %2 lines after it were not read")
                                      .arg(notes.size() + 1)
                                      .arg(unread));
    QCOMPARE(messages.texts(QtWarningMsg), expected);
}

void TestTableFiles::malformedLineQuotedInPart_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("quoted");

    const QString head = QStringLiteral("SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:ab, ");
    // Pads the line to exactly 200 characters, the longest that is quoted whole.
    const QString exact = head + QString(200 - head.size(), QLatin1Char('x'));
    QTest::newRow("200 characters: whole") << exact << exact;
    const QString megabyte = head + QString(1024 * 1024 - head.size(), QLatin1Char('x'));
    QTest::newRow("1 MiB: 200 characters and the size")
        << megabyte << megabyte.left(200) + QStringLiteral("... (1048576 bytes)");
    // Sizes in bytes of the UTF-8 line: two per character here.
    const QString cyrillic = head + QString(300, QChar(0x0436));
    // The head has one byte per character and the 300 letters two each, so the size is the head's
    // length plus 600, though the cut is made at 200 characters.
    QTest::newRow("beyond ASCII")
        << cyrillic
        << cyrillic.left(200) + QStringLiteral("... (%1 bytes)").arg(head.size() + 600);
    // A character of two UTF-16 units is not cut in half.
    QString astral = QString(199, QLatin1Char('y')) + QString::fromUcs4(U"\U0001F600") + "zz";
    // The emoji fills units 200 and 201, so a cut after 200 would leave half of it; the quote
    // stops at 199. The size is 199 + 4 + 2 = 205 bytes.
    QTest::newRow("surrogate pair at the cut")
        << astral << QString(199, QLatin1Char('y')) + QStringLiteral("... (205 bytes)");
}

// A malformed line is quoted in part: the message stays short whatever the line's length.
void TestTableFiles::malformedLineQuotedInPart()
{
    QFETCH(QString, line);
    QFETCH(QString, quoted);

    QVERIFY(testsupport::writeFile("in.que", (kEcho + ", time:1, notes:\n" + line + "\n").toUtf8()));
    QtMessages messages;
    QVERIFY(!m_model->loadFromFile("in.que"));
    // The first line is good and still adds nothing, because the second is refused.
    QCOMPARE(m_model->getRecordCount(), 0u);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList("Error reading queue file at \"" + quoted + "\", insertion aborted"));
}

void TestTableFiles::rowLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("tail");  // bytes without a line end after the rows (sparse)
    QTest::addColumn<bool>("loaded");

    const int most = DravinTableModel::kMaxFileRows;
    QTest::newRow("as many rows as a file may hold") << most << qint64(0) << true;
    QTest::newRow("one row more") << most + 1 << qint64(0) << false;
    // The refusal comes before the rest of the file is read: here 4 GiB without a line end.
    QTest::newRow("one row more, then 4 GiB") << most + 1 << (qint64(4) << 30) << false;
}

// A file of more rows than a table file may hold is refused whole, with a message, without
// reading it to its end.
void TestTableFiles::rowLimit()
{
    QFETCH(int, rows);
    QFETCH(qint64, tail);
    QFETCH(bool, loaded);

    QByteArray text;
    // An id without a description and no data keep the row short, as 65536 of them are written and
    // parsed.
    const QByteArray row = "SRC=0X5, DST=0X1A, MSGID=0X77, DLEN=0X0, time:1, notes:\n";
    text.reserve(row.size() * rows);
    for (int i = 0; i < rows; ++i)
        text += row;
    QVERIFY(testsupport::writeFile("in.que", text));
    if (tail > 0) {
        QFile file("in.que");
        // Extends the file without writing the added bytes. A file system that cannot do so skips
        // the case rather than failing it.
        if (!file.resize(text.size() + tail))
            QSKIP("no sparse file of 4 GiB here");
    }
    QVERIFY(table({kEcho}));

    QtMessages messages;
    QCOMPARE(m_model->loadFromFile("in.que"), loaded);
    // The limit is for the file and not for the table: 65535 rows are added to the one already
    // there, which makes 65536.
    QCOMPARE(m_model->getRecordCount(), quint32(loaded ? rows + 1 : 1));
    QCOMPARE(messages.texts(QtCriticalMsg),
             loaded ? QStringList()
                    : QStringList(QStringLiteral("Queue file in.que holds more than 65535 rows, "
                                                 "more than a table file may hold; nothing was "
                                                 "loaded")));
}

void TestTableFiles::lineLimit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("linesBefore"); // lines of the file ahead of what is read
    QTest::addColumn<qint64>("longLine");    // the line refused for its length; 0: none
    QTest::addColumn<int>("rows");           // rows loaded when none is refused
    QTest::addColumn<int>("unread");         // non-empty lines after the empty line

    const int most = DravinTableModel::kMaxFileLineLength;
    const QString head = kEcho + ", time:1, notes:";
    // A row whose notes make it `length` characters long.
    const auto row = [&head](int length) {
        // Fills the notes until the whole line has the given length. The line end is not included;
        // the callers add it.
        return (head + QString(length - head.size(), QLatin1Char('n'))).toUtf8();
    };
    const QByteArray first = (kEcho + ", time:2, notes:\n").toUtf8();
    const QByteArray megabyte(1024 * 1024, 'x');
    const qint64 none = 0;
    // More lines than an int counts, as a file of that many empty lines after the table has.
    const qint64 manyLines = qint64(3) << 30;

    QTest::newRow("a row as long as a line may be")
        << first + row(most) + '\n' << none << none << 2 << 0;
    QTest::newRow("a row one character longer")
        << first + row(most + 1) + '\n' << none << qint64(2) << 0 << 0;
    // The line never ends, so the limit has to apply while it is still being gathered, not once
    // its end is found.
    QTest::newRow("1 MiB more without a line end, in the table")
        << first + row(most) + megabyte << none << qint64(2) << 0 << 0;
    // Lines after the empty line are no rows: only counted, however long.
    QTest::newRow("as long as a line may be, after the empty line")
        << first + '\n' + row(most) + "\r\n" + first << none << none << 1 << 2;
    // The over-long line has no line end and still counts as one, so 2 lines are unread.
    QTest::newRow("one character longer, after the empty line")
        << first + '\n' + first + row(most + 1) << none << none << 1 << 2;
    QTest::newRow("1 MiB more, after the empty line, then rows")
        << first + '\n' + row(most) + megabyte + "\r\n" + first << none << none << 1 << 2;
    // The long row is the second line of the data, so its number is the lines before plus 2.
    QTest::newRow("a row one character longer, 3 G lines on")
        << first + row(most + 1) + '\n' << manyLines << manyLines + 2 << 0 << 0;
    QTest::newRow("empty line 3 G lines on")
        << first + '\n' + first << manyLines << none << 1 << 1;
}

// A line of the table longer than any row refuses the file where it stands: the file is read
// no further than that line, so what is held stays bounded whatever the file. Lines after the
// empty line are counted one piece at a time, whatever their length.
void TestTableFiles::lineLimit()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, linesBefore);
    QFETCH(qint64, longLine);
    QFETCH(int, rows);
    QFETCH(int, unread);

    QVERIFY(testsupport::writeFile("in.que", file));
    QVERIFY(table({kEcho}));
    CountingFile in("in.que");
    // Without QFile's own buffer, bytesRead shows what the loader asked for and not what was read
    // ahead for it.
    QVERIFY(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));

    QtMessages messages;
    // linesBefore only shifts the line numbers in the messages, which tests huge numbers without a
    // huge file.
    QCOMPARE(m_model->loadFromDevice(in, "in.que", linesBefore), longLine == 0);
    if (longLine == 0) {
        QCOMPARE(m_model->getRecordCount(), quint32(1 + rows));
        // Row 0 was there before the load, so the file's first row, with the time 2, is row 1.
        QCOMPARE(m_model->itemAtRow(1)->timeShift, 2.0);
        QVERIFY(messages.texts(QtCriticalMsg).isEmpty());
        QCOMPARE(messages.texts(QtWarningMsg),
                 unread == 0 ? QStringList()
                             : QStringList(QStringLiteral("Queue file in.que: the table ends at "
                                                          "the empty line %1; %2 lines after it "
                                                          "were not read")
                                               .arg(linesBefore + 2)
                                               .arg(unread)));
        // Also after the empty line the file is read to its end, because the lines there have to
        // be counted.
        QCOMPARE(in.bytesRead, qint64(file.size()));
        return;
    }
    QCOMPARE(m_model->getRecordCount(), 1u);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList(QStringLiteral("Queue file in.que: line %1 is longer than 2097152 "
                                        "characters, longer than any row of a table file; "
                                        "nothing was loaded")
                             .arg(longLine)));
    QVERIFY(messages.texts(QtWarningMsg).isEmpty());
    // Read up to the bound and a piece or two beyond it, not on to the file's end.
    QVERIFY2(in.bytesRead <= DravinTableModel::kMaxFileLineLength + 512 * 1024,
             QByteArray::number(in.bytesRead));
}

void TestTableFiles::loadInsertsOneBlockValidatedOnce()
{
    // Counts the validations of the whole table.
    class CountingModel : public EditableTableModel
    {
    public:
        using EditableTableModel::EditableTableModel;
        using DravinTableModel::invalidate;
        // Counts the call and hands it on, so the model behaves as usual. An override hides the
        // base's other overloads of the name, which the using line above brings back.
        bool invalidate(bool &ackOrderValid, bool &timeValid) override
        {
            ++validations;
            return EditableTableModel::invalidate(ackOrderValid, timeValid);
        }
        int validations = 0;
    };
    const int rows = 300;
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += (kEcho + QStringLiteral(", time:0.5, notes:%1\n").arg(i)).toUtf8();
    QVERIFY(testsupport::writeFile("in.que", text));

    CountingModel model(m_craft.tree.get());
    // A row from before makes the loaded block start at row 1, so an insertion at the wrong place
    // shows.
    model.insertPacket(lineRecord(m_craft.tree.get(), kEcho));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Filling the first row may have validated the table already; only the load is counted.
    model.validations = 0;
    QVERIFY(model.loadFromFile("in.que"));
    QCOMPARE(model.getRecordCount(), quint32(rows + 1));
    QCOMPARE(inserted.count(), 1);
    // The arguments of rowsInserted are the parent, the first and the last row: 1 and 300 for this
    // load.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), rows);
    QCOMPARE(model.validations, 1);
    // Validated: each row follows the one before by its shift; ids in row order.
    QCOMPARE(model.itemAtRow(rows)->sendTime, model.itemAtRow(1)->sendTime + 0.5 * (rows - 1));
    QCOMPARE(model.itemAtRow(rows)->notes, QString::number(rows - 1));
    QVERIFY(model.idAtRow(rows) > model.idAtRow(1));
}

void TestTableFiles::loadWithFillingOffStoresNothing()
{
    QVERIFY(testsupport::writeFile("in.que", (kEcho + ", time:1, notes:\n").toUtf8()));
    m_model->slotEnableHistory(false);
    // The file reads well, so the load succeeds, though with filling off no row is stored.
    QVERIFY(m_model->loadFromFile("in.que"));
    QCOMPARE(m_model->getRecordCount(), 0u);
}

void TestTableFiles::unreadableOrUnwritableFile()
{
    QtMessages messages;
    // An empty name fails without a message: the list below holds only the one about missing.que.
    QVERIFY(!m_model->loadFromFile(QString()));
    QVERIFY(!m_model->loadFromFile("missing.que"));
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList("Can't open file missing.que. No such file or directory."));

    QVERIFY(table({kEcho}));
    // A file that cannot be created gives -1 for text and -2 for binary, so the codes of the two
    // functions must not be mixed up.
    QCOMPARE(m_model->slotSaveTableNative("no/such/dir/t.que"), -1);
    QCOMPARE(m_model->slotSaveTableBinary("no/such/dir/t.bin"), -2);
    // Skips the first message, which belongs to the load above.
    QCOMPARE(messages.texts(QtCriticalMsg).mid(1),
             QStringList({"Can't create file no/such/dir/t.que",
                          "Can't create file no/such/dir/t.bin"}));
}

void TestTableFiles::fileOfAnotherKind_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a pipe to read waits until someone opens it to write, so the kind has to be known
    // before the file is opened.
    QTest::newRow("named pipe") << "named pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
}

// Only a regular file is read as a table: nothing holds the load, the table stays as it was.
void TestTableFiles::fileOfAnotherKind()
{
    QFETCH(QString, kind);
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putOtherKind(kind, QStringLiteral("in.que"), &pipe));
    QVERIFY(table({kEcho}));
    QtMessages messages;
    QVERIFY(!m_model->loadFromFile("in.que"));
    // pipe may be null for the kinds that need no reader's help; then there is nothing to ask.
    QVERIFY2(!pipe || !pipe->released(), "the load was held in open()");
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList("Can't open file in.que. Not a regular file."));
    QCOMPARE(m_model->getRecordCount(), 1u);
}

void TestTableFiles::fileNameQuoted_data()
{
    QTest::addColumn<QString>("operation");   // "load", "save" or "save binary"
    QTest::addColumn<QByteArray>("content");  // of the file loaded; none: no such file
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");     // %1: the file name as quoted

    const QByteArray row = (kEcho + ", time:2, notes:\n").toUtf8();
    // With empty content fileNameQuoted() writes no file, and that is what makes the load fail.
    QTest::newRow("file that does not open")
        << "load" << QByteArray() << int(QtCriticalMsg)
        << "Can't open file %1. No such file or directory.";
    QTest::newRow("lines after the empty line")
        << "load" << row + '\n' + row << int(QtWarningMsg)
        << "Queue file %1: the table ends at the empty line 2; 1 lines after it were not read";
    QTest::newRow("line too long")
        << "load" << row + QByteArray(DravinTableModel::kMaxFileLineLength + 1, 'x')
        << int(QtCriticalMsg)
        << "Queue file %1: line 2 is longer than 2097152 characters, longer than any row of a "
           "table file; nothing was loaded";
    QTest::newRow("text file that cannot be created")
        << "save" << QByteArray() << int(QtCriticalMsg) << "Can't create file %1";
    QTest::newRow("binary file that cannot be created")
        << "save binary" << QByteArray() << int(QtCriticalMsg) << "Can't create file %1";
}

// A file name is outside input: a line feed or a direction mark in it can neither end the
// message's line and forge the next one, nor turn the text around.
void TestTableFiles::fileNameQuoted()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, content);
    QFETCH(int, level);
    QFETCH(QString, message);

    // A line feed followed by text that looks like a log entry, then U+202E, which makes the text
    // after it run from right to left.
    const QString name = QStringLiteral("t\n05:00:00: ERROR: forged") + QChar(0x202E) + ".que";
    const QString quoted = QStringLiteral("t\\x0A05:00:00: ERROR: forged\\u202E.que");
    if (!content.isEmpty())
        QVERIFY(testsupport::writeFile(name, content));
    QVERIFY(table({kEcho}));

    QtMessages messages;
    if (operation == "load")
        m_model->loadFromFile(name);
    else if (operation == "save")
        QCOMPARE(m_model->slotSaveTableNative("no/" + name), -1);
    else
        QCOMPARE(m_model->slotSaveTableBinary("no/" + name), -2);
    // Only the two special characters are escaped; the folder in front stays as it is.
    const QString where = operation == "load" ? quoted : "no/" + quoted;
    QCOMPARE(messages.texts(QtMsgType(level)), QStringList(message.arg(where)));
}

void TestTableFiles::rowWithoutRecord()
{
    FixedRowsModel model(3, lineRecord(m_craft.tree.get(), kEcho), 1);
    QtMessages messages;
    // The text file is still written with the rows that have a record, and the code -2 tells that
    // one was missing.
    QCOMPARE(model.slotSaveTableNative("t.que"), -2);
    QCOMPARE(fileLines("t.que"), QStringList({kEcho + ", time:0, notes:", kEcho + ", time:0, notes:"}));
    QByteArray block;
    // The binary block is all or nothing: one missing record gives -3 and no file, since the block
    // starts with a row count that its rows have to match.
    QCOMPARE(model.toByteArray(block), -3);
    QCOMPARE(model.slotSaveTableBinary("t.bin"), -3);
    QVERIFY(!QFile::exists("t.bin"));
    // Rows are counted from 0 in this message, so the middle one of three is row 1.
    QCOMPARE(messages.texts(QtCriticalMsg).first(), QStringLiteral("Packet record at row 1 not found"));
}

void TestTableFiles::blockOfTwoRows()
{
    QVERIFY(table({"SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X3, data:010203",
                   "SRC=0X5, DST=0X1A, MSGID=0X1, DLEN=0X0"}));
    m_model->itemAtRow(0)->isAbsTime = true;
    m_model->itemAtRow(0)->absTime = 1714557600;
    m_model->itemAtRow(1)->timeShift = 5;
    // The fields were set behind the model's back, so the send times are worked out anew here: the
    // second row follows the first by its shift of 5.
    m_model->invalidate();

    QByteArray block;
    // Two bytes of row count, then for each row 12 bytes of head and its data: 2 + 15 + 12 = 29.
    // The head holds send time (4 bytes), id, source, destination and length (2 each), low byte
    // first. The times a0 and a5 differ by the shift of 5.
    QCOMPARE(m_model->toByteArray(block), 29);
    QCOMPARE(block.toHex(' '), QByteArray("02 00 a0 12 32 66 1f 00 05 00 1a 00 03 00 01 02 03 "
                                          "a5 12 32 66 01 00 05 00 1a 00 00 00"));
    QByteArray prefixed("12345");
    // The block is appended to what the array holds, and the result is the whole array's size: 5 +
    // 29 = 34.
    QCOMPARE(m_model->toByteArray(prefixed), 34);
    QCOMPARE(prefixed.mid(5), block);
}

// Received rows of the history, kept compact, are written with their head and data bytes.
void TestTableFiles::historyOfReceivedRows()
{
    ReadOnlyTableModel history(m_craft.tree.get());
    for (const char *hex : {"800cfeff", "01020304"}) {
        dravin_message head;
        head.msgId = 0x10;
        head.source = 0x1A;
        head.destination = 0x05;
        head.length = 4;
        history.slotNewFromDravin(head, QByteArray::fromHex(hex));
    }
    QCOMPARE(history.getRecordCount(), 2u);

    QCOMPARE(history.slotSaveTableNative("history.txt"), DravinTableModel::kFileOk);
    QCOMPARE(fileLines("history.txt"),
             (QStringList{"SRC=0X1A, DST=0X5, MSGID=0X10, DLEN=0X4, data:800cfeff, time:0, notes:",
                          "SRC=0X1A, DST=0X5, MSGID=0X10, DLEN=0X4, data:01020304, time:0, notes:"}));

    QByteArray block;
    // Two rows of 12 head bytes and 4 data bytes each, after the 2 bytes of the row count.
    QCOMPARE(history.toByteArray(block), 2 + 2 * 16);
    QCOMPARE(block.toHex(' '), QByteArray("02 00 00 00 00 00 10 00 1a 00 05 00 04 00 80 0c fe ff "
                                          "00 00 00 00 10 00 1a 00 05 00 04 00 01 02 03 04"));

    // The rows read afterwards are whole.
    QCOMPARE(history.itemAtRow(1)->fieldValues.value(0), QVariant(0x0201u));
    QCOMPARE(history.itemAtRow(0)->fieldValues.value(1), QVariant(-2));
}

void TestTableFiles::emptyTableGivesNoBlock()
{
    QByteArray block("x");
    // 0 means nothing to write and is no error: the array keeps its content, and no file is made
    // for it.
    QCOMPARE(m_model->toByteArray(block), 0);
    QCOMPARE(block, QByteArray("x"));
    QCOMPARE(m_model->slotSaveTableBinary("empty.bin"), 0);
    QVERIFY(!QFile::exists("empty.bin"));
}

void TestTableFiles::blockLimits_data()
{
    QTest::addColumn<quint32>("rows");
    QTest::addColumn<double>("sendTime");
    QTest::addColumn<int>("result");

    const double max = std::numeric_limits<qint32>::max();
    const double min = std::numeric_limits<qint32>::min();
    // Each row takes 12 bytes of head and 2 of data. The row count has two bytes, so 65535 is the
    // most it can hold.
    QTest::newRow("65535 rows") << 65535u << 1.0 << 2 + 65535 * 14;
    QTest::newRow("65536 rows") << 65536u << 1.0 << -4;
    // The fraction is cut before the range is checked: 2147483647.9 becomes 2147483647, which
    // still fits, while 2147483648 does not. At the lower end the cut goes towards zero in the
    // same way.
    QTest::newRow("latest send time") << 1u << max + 0.9 << 16;
    QTest::newRow("earliest send time") << 1u << min - 0.9 << 16;
    QTest::newRow("send time past 2038") << 1u << max + 1 << -4;
    QTest::newRow("send time before 1902") << 1u << min - 1 << -4;
    // Not a number fails any comparison, so a check that only looks for values outside the range
    // would let it through.
    QTest::newRow("no number") << 1u << std::numeric_limits<double>::quiet_NaN() << -4;
}

void TestTableFiles::blockLimits()
{
    QFETCH(quint32, rows);
    QFETCH(double, sendTime);
    QFETCH(int, result);

    Record rec = lineRecord(m_craft.tree.get(), kEcho);
    // Set on the record itself; the model hands out this one record for all its rows.
    rec->sendTime = sendTime;
    FixedRowsModel model(rows, rec);
    QFile::remove("t.bin");
    QtMessages messages;
    QByteArray block;
    QCOMPARE(model.toByteArray(block), result);
    QCOMPARE(model.slotSaveTableBinary("t.bin"), result);
    QCOMPARE(QFile::exists("t.bin"), result > 0);
    // A refusal is reported by both calls above, once each, hence two messages.
    QCOMPARE(messages.texts(QtCriticalMsg).size(), result < 0 ? 2 : 0);
    if (result > 0) {
        // The row count leads the block, low byte first: 0100 for one row, ffff for 65535.
        QCOMPARE(block.left(2), QByteArray::fromHex(rows == 1 ? "0100" : "ffff"));
        QCOMPARE(testsupport::readFile("t.bin"), block);
    }
}

void TestTableFiles::blockNeverReadsPastTheRecord()
{
    // The head announces 3 bytes; the record has no block and only one data byte.
    Record rec(new DravinTableRecord);
    rec->message.msgId = 0x1F;
    rec->message.source = 5;
    rec->message.destination = 0x1A;
    rec->message.length = 3;
    rec->dataBytes = QByteArray::fromHex("ee");
    FixedRowsModel model(1, rec);
    QByteArray block;
    // The size follows the announced length: 2 + 12 + 3 = 17. The two bytes the record lacks are
    // filled with zeros, so the rows after it in a block would still start where a reader expects
    // them.
    QCOMPARE(model.toByteArray(block), 17);
    QCOMPARE(block.right(3), QByteArray::fromHex("ee0000"));
}

void TestTableFiles::binaryFile()
{
    QVERIFY(table({kEcho, kEcho}));
    QByteArray block;
    const int size = m_model->toByteArray(block);
    QCOMPARE(size, 2 + 2 * 14);
    // The old content has 41 bytes and the block 30, so a file that was not replaced whole would
    // keep a tail.
    QVERIFY(testsupport::writeFile("t.bin", "old content that is longer than the block"));
    QCOMPARE(m_model->slotSaveTableBinary("t.bin"), size);
    QCOMPARE(testsupport::readFile("t.bin"), block);
}

void TestTableFiles::aFullDiskIsNamed_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text file") << false;
    QTest::newRow("binary file") << true;
}

// A write that stops part-way (here at a file-size limit, as on a disk that fills up) is
// reported with the system's reason; the file from before stays.
void TestTableFiles::aFullDiskIsNamed()
{
    QFETCH(bool, binary);
    QVERIFY(table({kEcho, kEcho, kEcho}));
    QVERIFY(testsupport::writeFile("t.out", "old"));
    QtMessages messages;
    int result = 0;
    {
        // Ten bytes are too few for either format; the binary block alone needs 2 + 3 * 14 = 44.
        // The braces end the limit before the checks go on.
        testsupport::FileSizeLimit limit(10);
        QVERIFY(limit.active());
        result = binary ? m_model->slotSaveTableBinary("t.out")
                        : m_model->slotSaveTableNative("t.out");
    }
    QCOMPARE(result, int(DravinTableModel::kFileShortWrite));
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{QStringLiteral("Can't write file t.out: ") + qt_error_string(EFBIG)});
    // The old file must survive the failure whole, neither emptied nor partly overwritten.
    QCOMPARE(testsupport::readFile("t.out"), QByteArray("old"));
}

void TestTableFiles::logLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<int>>("head");  // source, destination, id, length
    QTest::addColumn<QByteArray>("data");  // what logString2DravinMsgAndData gives
    QTest::addColumn<QByteArray>("block"); // logString2DravinMsg's block, hex; "-" for none
    QTest::addColumn<QList<qint64>>("dcs"); // direction, status, server time, stamp

    const qint64 t = 1714557600250;  // 24_05_01 10:00:00.250 UTC
    QTest::newRow("received")
        << QByteArray("24_05_01 10:00:00.250;5000000000;I;1A;5;  10;4;;01020304\n")
        << QList<int>{0x1A, 5, 0x10, 4} << QByteArray::fromHex("01020304") << QByteArray("01020304")
        << QList<qint64>{0, 0, t, 5000000000};
    QTest::newRow("sent, 0x prefixes, CR LF")
        << QByteArray("24_05_01 10:00:00.250;7;O;0x5;0X1A;0x2B;3;SENT ok;aabbcc\r\n")
        << QList<int>{5, 0x1A, 0x2B, 3} << QByteArray::fromHex("aabbcc") << QByteArray("aabbcc")
        << QList<qint64>{1, 1, t, 7};
    QTest::newRow("data shorter than the length")
        << QByteArray("24_05_01 10:00:00.250;1;U;1A;5;10;4;OK;0102\n")
        << QList<int>{0x1A, 5, 0x10, 4} << QByteArray::fromHex("0102") << QByteArray("01020000")
        << QList<qint64>{2, 1, t, 1};
    QTest::newRow("data longer than the length")
        << QByteArray("24_05_01 10:00:00.250;1;I;1A;5;10;2;;0102030405\n")
        << QList<int>{0x1A, 5, 0x10, 2} << QByteArray::fromHex("0102030405") << QByteArray("0102")
        << QList<qint64>{0, 0, t, 1};
    QTest::newRow("eight fields: no data")
        << QByteArray("24_05_01 10:00:00.250;1;I;1A;5;10;2;ERR\n") << QList<int>{0x1A, 5, 0x10, 2}
        << QByteArray("stale") << QByteArray("-") << QList<qint64>{0, 0, t, 1};
    QTest::newRow("fields that do not read")
        << QByteArray("yesterday;many;In;zz;5;10000;-1;;\n") << QList<int>{0, 5, 0, 0}
        << QByteArray() << QByteArray("-") << QList<qint64>{2, 0, 0, 0};
    QTest::newRow("too few fields")
        << QByteArray("24_05_01 10:00:00.250;1;I;1A;5;10\n") << QList<int>{0, 0, 0, 0}
        << QByteArray("stale") << QByteArray("-") << QList<qint64>{0, 0, 0, 0};
}

void TestTableFiles::logLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<int>, head);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, block);
    QFETCH(QList<qint64>, dcs);

    // Not empty on purpose, to tell an array the parser left alone from one it emptied.
    QByteArray decoded("stale");
    const dravin_message msg = DravinTableModel::logString2DravinMsgAndData(line, decoded);
    QCOMPARE((QList<int>{msg.source, msg.destination, msg.msgId, msg.length}), head);
    // This variant gives the bytes only through the array, so there is no block to free.
    QVERIFY(!msg.data);
    QCOMPARE(decoded, data);

    const dravin_message withBlock = DravinTableModel::logString2DravinMsg(line);
    QCOMPARE((QList<int>{withBlock.source, withBlock.destination, withBlock.msgId,
                         withBlock.length}),
             head);
    // Copies the bytes before the block is freed below; a null block is shown as "-" to differ
    // from an empty one.
    const QByteArray got = withBlock.data
                               ? QByteArray(reinterpret_cast<const char *>(withBlock.data),
                                            withBlock.length)
                                     .toHex()
                               : QByteArray("-");
    // logString2DravinMsg() hands over a block that the caller frees with std::free(), which
    // accepts null for the lines without data.
    std::free(withBlock.data);
    QCOMPARE(got, block);

    const dcs_dravin_to_app_t server = DravinTableModel::logString2DCStoAppMsg(line);
    QCOMPARE((QList<qint64>{server.dir, server.status, server.serverTime, qint64(server.stampId)}),
             dcs);
    QCOMPARE((QList<int>{server.source, server.destination, server.msgId, server.length}), head);
    QCOMPARE(server.tag, 0u);
}

// Runs with a QCoreApplication, so a test added here cannot create widgets.
QTEST_GUILESS_MAIN(TestTableFiles)
#include "tst_tablefiles.moc"
