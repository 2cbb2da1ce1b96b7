/*
 * Checks how DravinFieldRecord turns text into typed QVariants and back, names its types, exposes
 * its enums to the meta-object system, copies itself and resets. The conversion and type-name
 * checks are table driven: a function ending in _data fills rows, and the slot of the same name
 * fetches one row at a time and compares. The rows therefore hold the actual rules, while the
 * slots stay short. The remaining slots build a record by hand and inspect its fields and limits.
 * A fresh message collector surrounds each run, and the type-name tests compare its texts with the
 * diagnostics they expect.
 */
#include "common/qtmessages.h"
#include "model/dravinfieldrecord.h"

#include <QtTest>

#include <limits>
#include <memory>

using FR = DravinFieldRecord;

// Qt Test stores table columns by meta-type, so the enums used as column types are declared to it
// here, at global scope as the macro requires.
Q_DECLARE_METATYPE(DravinFieldRecord::FieldType)
Q_DECLARE_METATYPE(DravinFieldRecord::FieldDispRadix)

class TestDravinFieldRecord : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test reserves these two names and calls them around each test function, and around each
    // data row of a table-driven one.
    void init();
    void cleanup();

    void valFromStr_data();
    void valFromStr();
    void valToStr_data();
    void valToStr();
    void typeNames_data();
    void typeNames();
    void unknownTypeNameKeepsType();
    void registeredEnumKeys();
    void copyIsDeepAndLimitsNumbered();
    void clearKeepsLimits();

private:
    std::unique_ptr<QtMessages> m_messages;  // the diagnostics of the test function
};

void TestDravinFieldRecord::init()
{
    // reset() takes the new object before it deletes the old one. Because cleanup() has already
    // emptied the pointer, two collectors never exist at once, and messages from one row cannot
    // show up in the next.
    m_messages.reset(new QtMessages);
}

void TestDravinFieldRecord::cleanup()
{
    m_messages.reset();
}

void TestDravinFieldRecord::valFromStr_data()
{
    // Each row must stream its values in this column order and with these exact types, hence the u
    // suffix on lengths. String literals are accepted for QString columns.
    QTest::addColumn<QString>("text");
    QTest::addColumn<FR::FieldType>("type");
    QTest::addColumn<uint>("length");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("ok");

    // Signed ranges are symmetric: -(2^(n-1) - 1) .. 2^(n-1) - 1.
    QTest::newRow("int8 127") << "127" << FR::INT << 8u << QVariant(127) << true;
    QTest::newRow("int8 -127") << "-127" << FR::INT << 8u << QVariant(-127) << true;
    // A number that parses but falls outside the range is still returned, and only ok turns false.
    // For 8 bits the limit is 2^7 - 1 = 127, so 128 comes back with false.
    QTest::newRow("int8 128 refused") << "128" << FR::INT << 8u << QVariant(128) << false;
    QTest::newRow("int8 -128 refused") << "-128" << FR::INT << 8u << QVariant(-128) << false;
    QTest::newRow("int8 hex 0x7F") << "0x7F" << FR::INT << 8u << QVariant(127) << true;
    QTest::newRow("int8 hex 0X7f") << "0X7f" << FR::INT << 8u << QVariant(127) << true;
    // The prefix picks the base: 0x or 0X is hexadecimal and a leading 0 is octal, so 017 is 1 * 8
    // + 7 = 15.
    QTest::newRow("int8 octal 017") << "017" << FR::INT << 8u << QVariant(15) << true;
    // Surrounding spaces are dropped and the sign stands before the prefix, giving -16.
    QTest::newRow("int signed hex, spaces") << " -0x10 " << FR::INT << 8u << QVariant(-16) << true;
    // 8 is not an octal digit, so parsing itself fails and the result is a zero of the expected
    // type, unlike the out-of-range rows above.
    QTest::newRow("int bad octal 08") << "08" << FR::INT << 8u << QVariant(0) << false;
    QTest::newRow("int letters") << "abc" << FR::INT << 16u << QVariant(0) << false;
    QTest::newRow("int empty") << "" << FR::INT << 16u << QVariant(0) << false;
    QTest::newRow("int32 min refused") << "-2147483648" << FR::INT << 32u
                                       << QVariant(std::numeric_limits<int>::min()) << false;
    QTest::newRow("int32 max") << "2147483647" << FR::INT << 32u
                               << QVariant(std::numeric_limits<int>::max()) << true;
    // Length 0 switches the range check off, so the same text that is refused at 32 bits is
    // accepted here.
    QTest::newRow("int length 0 unchecked") << "-2147483648" << FR::INT << 0u
                                            << QVariant(std::numeric_limits<int>::min()) << true;
    // 0x80000000 is 2147483648, one more than an int holds. At 32 bits this counts as a parse
    // failure and yields int 0, not the parsed number.
    QTest::newRow("int32 beyond 32 bits") << "0x80000000" << FR::INT << 32u << QVariant(0) << false;
    // Above 32 bits the result type changes from int to qlonglong. The limit for 40 bits is 2^39 -
    // 1 = 549755813887.
    QTest::newRow("int40 top") << "549755813887" << FR::INT << 40u
                               << QVariant(qlonglong(549755813887)) << true;
    QTest::newRow("int40 over") << "549755813888" << FR::INT << 40u
                                << QVariant(qlonglong(549755813888)) << false;
    QTest::newRow("int64 -max") << "-9223372036854775807" << FR::INT << 64u
                                << QVariant(-std::numeric_limits<qlonglong>::max()) << true;
    QTest::newRow("int64 min refused") << "-9223372036854775808" << FR::INT << 64u
                                       << QVariant(std::numeric_limits<qlonglong>::min()) << false;
    // 80 bits is wider than the qlonglong result, and shifting a 64-bit value by 79 places is
    // undefined in C++, so the limit cannot be derived from such a length by a plain shift.
    QTest::newRow("int 80 bits, no shift overflow") << "-5" << FR::INT << 80u
                                                    << QVariant(qlonglong(-5)) << true;

    // Unsigned fields use the full range 0 .. 2^n - 1, so 8 bits end at 255 and 1 bit ends at 1.
    QTest::newRow("uint8 255") << "255" << FR::UINT << 8u << QVariant(255u) << true;
    QTest::newRow("uint8 256 refused") << "256" << FR::UINT << 8u << QVariant(256u) << false;
    QTest::newRow("uint8 0xff") << "0xff" << FR::UINT << 8u << QVariant(255u) << true;
    // A minus sign makes an unsigned parse fail, so the result is 0u and not a wrapped number.
    QTest::newRow("uint negative") << "-1" << FR::UINT << 8u << QVariant(0u) << false;
    QTest::newRow("uint1 2 refused") << "2" << FR::UINT << 1u << QVariant(2u) << false;
    QTest::newRow("uint32 max") << "4294967295" << FR::UINT << 32u << QVariant(4294967295u) << true;
    QTest::newRow("uint32 beyond u32") << "4294967296" << FR::UINT << 32u << QVariant(0u) << false;
    QTest::newRow("uint length 0") << "0xFFFFFFFF" << FR::UINT << 0u << QVariant(4294967295u) << true;
    // As with signed fields, more than 32 bits switches to the 64-bit type, here qulonglong. The
    // top value is 2^33 - 1 = 8589934591.
    QTest::newRow("uint33 top") << "8589934591" << FR::UINT << 33u
                                << QVariant(qulonglong(8589934591ull)) << true;
    QTest::newRow("uint33 over") << "8589934592" << FR::UINT << 33u
                                 << QVariant(qulonglong(8589934592ull)) << false;
    QTest::newRow("uint64 max") << "0xFFFFFFFFFFFFFFFF" << FR::UINT << 64u
                                << QVariant(std::numeric_limits<qulonglong>::max()) << true;

    // A comma works as the decimal separator. FLOAT yields a float variant and DOUBLE a double
    // one, which the type comparison in valFromStr() tells apart.
    QTest::newRow("float comma") << "1,5" << FR::FLOAT << 32u << QVariant(1.5f) << true;
    QTest::newRow("float exponent") << "-2.5e2" << FR::FLOAT << 32u << QVariant(-250.0f) << true;
    QTest::newRow("float letters") << "abc" << FR::FLOAT << 32u << QVariant(0.0f) << false;
    QTest::newRow("double comma") << "-1,25" << FR::DOUBLE << 64u << QVariant(-1.25) << true;
    QTest::newRow("double letters") << "letters" << FR::DOUBLE << 64u << QVariant(0.0) << false;

    // Strings keep their outer spaces, whereas the integer types trim them.
    QTest::newRow("string kept as is") << " a b " << FR::STRING << 0u << QVariant(QString(" a b "))
                                       << true;
    QTest::newRow("file path") << "fw/app 1.bin" << FR::FILE << 0u
                               << QVariant(QString("fw/app 1.bin")) << true;

    QTest::newRow("data 0102ff") << "0102ff" << FR::DATA << 24u
                                 << QVariant(QByteArray::fromHex("0102ff")) << true;
    // Only x is skipped, so the 0 before it stays as a digit. The five digits 01234 are then
    // padded at the front to 00 12 34.
    QTest::newRow("data 0x1234: prefix 0 is a digit")
        << "0x1234" << FR::DATA << 24u << QVariant(QByteArray::fromHex("001234")) << true;
    QTest::newRow("data separators skipped") << "01 02:FF" << FR::DATA << 24u
                                              << QVariant(QByteArray::fromHex("0102ff")) << true;
    // An odd digit count gets a leading zero: abc becomes the bytes 0a bc.
    QTest::newRow("data odd digits") << "abc" << FR::DATA << 16u
                                     << QVariant(QByteArray::fromHex("0abc")) << true;
    QTest::newRow("data empty") << "" << FR::DATA << 0u << QVariant(QByteArray()) << true;

    // Any non-zero number reads as true, even one that would not fit in the single bit.
    QTest::newRow("bit 2") << "2" << FR::BIT << 1u << QVariant(true) << true;
    QTest::newRow("bit 0") << "0" << FR::BIT << 1u << QVariant(false) << true;
    QTest::newRow("bit letters") << "on" << FR::BIT << 1u << QVariant(false) << false;

    QTest::newRow("time_t") << "1700000000" << FR::TIME_T << 32u << QVariant(1700000000) << true;
    // The expected variant is an int even for a 64-bit field, so length does not choose the type
    // here as it does for INT.
    QTest::newRow("time_t hex") << "0x10" << FR::TIME_T << 64u << QVariant(16) << true;
    QTest::newRow("time_t letters") << "now" << FR::TIME_T << 32u << QVariant(0) << false;

    // 42 lies outside the registered values 0 to 8. The result is an invalid QVariant, yet ok is
    // reported as true.
    QTest::newRow("unknown type") << "12" << FR::FieldType(42) << 8u << QVariant() << true;
}

void TestDravinFieldRecord::valFromStr()
{
    QFETCH(QString, text);
    QFETCH(FR::FieldType, type);
    QFETCH(uint, length);
    QFETCH(QVariant, expected);
    QFETCH(bool, ok);

    // Starting from the opposite value makes the test fail if valFromStr() never writes to ok.
    bool gotOk = !ok;
    const QVariant got = FR::valFromStr(text, type, length, &gotOk);
    // QVariant equality converts between numeric types, so an int 127 would equal a uint 127.
    // Comparing the type first catches a result with the right value in the wrong type.
    QCOMPARE(got.userType(), expected.userType());
    QCOMPARE(got, expected);
    QCOMPARE(gotOk, ok);

    // ok is optional.
    QCOMPARE(FR::valFromStr(text, type, length), expected);
}

void TestDravinFieldRecord::valToStr_data()
{
    QTest::addColumn<FR::FieldType>("type");
    QTest::addColumn<uint>("length");
    QTest::addColumn<FR::FieldDispRadix>("radix");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // Negative numbers print as a sign and a magnitude, not as two's complement: -5 in 16 bits
    // gives -0x5 rather than 0xfffb.
    QTest::newRow("int hex negative") << FR::INT << 16u << FR::RadixHex << QVariant(-5) << "-0x5";
    QTest::newRow("int dec negative") << FR::INT << 16u << FR::RadixDec << QVariant(-5) << "-5";
    QTest::newRow("int hex positive") << FR::INT << 16u << FR::RadixHex << QVariant(0xABC)
                                      << "0xabc";
    // The magnitude 2^31 does not fit in an int, so negating the value in its own type would
    // overflow. The 64-bit minimum below poses the same problem with 2^63.
    QTest::newRow("int32 hex min") << FR::INT << 32u << FR::RadixHex
                                   << QVariant(std::numeric_limits<int>::min()) << "-0x80000000";
    QTest::newRow("int40 hex negative") << FR::INT << 40u << FR::RadixHex
                                        << QVariant(qlonglong(-0x123456789LL)) << "-0x123456789";
    QTest::newRow("int64 hex min") << FR::INT << 64u << FR::RadixHex
                                   << QVariant(std::numeric_limits<qlonglong>::min())
                                   << "-0x8000000000000000";
    QTest::newRow("uint hex") << FR::UINT << 8u << FR::RadixHex << QVariant(255u) << "0xff";
    QTest::newRow("uint dec") << FR::UINT << 8u << FR::RadixDec << QVariant(255u) << "255";
    QTest::newRow("uint48 hex") << FR::UINT << 48u << FR::RadixHex
                                << QVariant(qulonglong(0xFFFFFFFFFFFFull)) << "0xffffffffffff";
    // Six significant digits are shown. More digits would expose the float's rounding error, as in
    // 0.100000001.
    QTest::newRow("float 0.1") << FR::FLOAT << 32u << FR::RadixDec << QVariant(0.1f) << "0.1";
    // Seven digits before the point exceed the six available, so the value is rounded and switches
    // to exponent form.
    QTest::newRow("double large") << FR::DOUBLE << 64u << FR::RadixDec << QVariant(1234567.0)
                                  << "1.23457e+06";
    // Exponent form also starts below 1e-4, and the next row pins the boundary where plain
    // notation still applies.
    QTest::newRow("double small") << FR::DOUBLE << 64u << FR::RadixDec << QVariant(0.00001)
                                  << "1e-05";
    QTest::newRow("double 1e-4") << FR::DOUBLE << 64u << FR::RadixDec << QVariant(0.0001)
                                 << "0.0001";
    QTest::newRow("radix ignored for float") << FR::FLOAT << 32u << FR::RadixHex
                                             << QVariant(2.5f) << "2.5";
    // Bytes print as lower-case hex behind 0x whatever the radix, and a leading zero byte is kept.
    QTest::newRow("data") << FR::DATA << 24u << FR::RadixDec
                          << QVariant(QByteArray::fromHex("0012AB")) << "0x0012ab";
    QTest::newRow("data empty") << FR::DATA << 0u << FR::RadixDec << QVariant(QByteArray())
                                << "0x";
    QTest::newRow("bit true") << FR::BIT << 1u << FR::RadixDec << QVariant(true) << "1";
    QTest::newRow("bit from number") << FR::BIT << 1u << FR::RadixDec << QVariant(0u) << "0";
    QTest::newRow("string") << FR::STRING << 0u << FR::RadixHex << QVariant(QString("abc"))
                            << "abc";
    QTest::newRow("time_t") << FR::TIME_T << 32u << FR::RadixHex << QVariant(1700000000)
                            << "1700000000";
    QTest::newRow("file") << FR::FILE << 0u << FR::RadixDec << QVariant(QString("a.bin"))
                          << "a.bin";
    // An invalid variant makes valToStr() fall back to the field's FldValue, which the test slot
    // sets to dflt.
    QTest::newRow("invalid value shows default") << FR::INT << 8u << FR::RadixHex << QVariant()
                                                 << "dflt";
    // The value is valid here, so there is no fallback, and the unknown type gives an empty
    // string.
    QTest::newRow("unknown type") << FR::FieldType(42) << 8u << FR::RadixDec << QVariant(7) << "";
}

void TestDravinFieldRecord::valToStr()
{
    QFETCH(FR::FieldType, type);
    QFETCH(uint, length);
    QFETCH(FR::FieldDispRadix, radix);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    FR field;
    field.FldType = type;
    field.FldLen = length;
    field.radix = radix;
    // Set for every row, so an unwanted fallback to the default text would show up as a mismatch.
    field.FldValue = QStringLiteral("dflt");
    QCOMPARE(field.valToStr(value), expected);
}

void TestDravinFieldRecord::typeNames_data()
{
    // The name read by str2type() and the one returned by type2str() differ, so the two calls are
    // not inverses: data goes in and Hex data comes out.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<FR::FieldType>("type");
    QTest::addColumn<QString>("displayName");

    QTest::newRow("int") << "int" << FR::INT << "Int";
    QTest::newRow("uint") << "uint" << FR::UINT << "UInt";
    QTest::newRow("float") << "float" << FR::FLOAT << "Float";
    QTest::newRow("double") << "double" << FR::DOUBLE << "Double";
    QTest::newRow("string") << "string" << FR::STRING << "String";
    QTest::newRow("data") << "data" << FR::DATA << "Hex data";
    QTest::newRow("bit") << "bit" << FR::BIT << "Bit";
    QTest::newRow("time_t") << "time_t" << FR::TIME_T << "time_t";
    QTest::newRow("file") << "file" << FR::FILE << "File";
}

void TestDravinFieldRecord::typeNames()
{
    QFETCH(QString, fileName);
    QFETCH(FR::FieldType, type);
    QFETCH(QString, displayName);

    FR field;
    // Starting from a value outside the enum proves that str2type() writes the type, even for INT,
    // whose value is 0.
    field.FldType = FR::FieldType(42);
    QCOMPARE(field.type2str(), QStringLiteral("(Unknown)"));
    QVERIFY(field.str2type(fileName));
    QCOMPARE(field.FldType, type);
    QCOMPARE(field.type2str(), displayName);
    // Neither the accepted name nor the earlier (Unknown) lookup may log anything.
    QCOMPARE(m_messages->texts(), QStringList());
}

void TestDravinFieldRecord::unknownTypeNameKeepsType()
{
    FR field;
    field.FldType = FR::FLOAT;
    // Names match exactly: case counts and spaces are not trimmed. INT is the enum key, not the
    // accepted name.
    QVERIFY(!field.str2type(QStringLiteral("INT")));
    QVERIFY(!field.str2type(QStringLiteral(" int")));
    QCOMPARE(field.FldType, FR::FLOAT);
    // The comparison covers the whole text, including the function signature, so changing the
    // signature of str2type() breaks it. The double space in the second message is the separator
    // plus the space from the input.
    QCOMPARE(m_messages->texts(),
             QStringList({"bool DravinFieldRecord::str2type(const QString&) \"Unknown string "
                          "with type: INT\"",
                          "bool DravinFieldRecord::str2type(const QString&) \"Unknown string "
                          "with type:  int\""}));
}

void TestDravinFieldRecord::registeredEnumKeys()
{
    // Other parts store and show these keys, so their spelling and values are fixed.
    auto keys = [](const QMetaEnum &e) {
        // Flattens an enum to "KEY=value" pairs in declaration order, so a renamed, added, removed
        // or renumbered key changes the string.
        QStringList out;
        for (int i = 0; i < e.keyCount(); ++i)
            out << QStringLiteral("%1=%2").arg(QLatin1String(e.key(i))).arg(e.value(i));
        return out.join(QLatin1Char(' '));
    };
    QCOMPARE(keys(QMetaEnum::fromType<FR::FieldType>()),
             QStringLiteral("INT=0 UINT=1 FLOAT=2 DOUBLE=3 STRING=4 DATA=5 BIT=6 TIME_T=7 FILE=8"));
    QCOMPARE(keys(QMetaEnum::fromType<FR::FieldByteOrder>()), QStringLiteral("BE=0 LE=1"));
    QCOMPARE(keys(QMetaEnum::fromType<FR::FieldDispRadix>()),
             QStringLiteral("RadixDec=0 RadixHex=1"));
    QCOMPARE(keys(QMetaEnum::fromType<DravinLimitRecord::LimitType>()),
             QStringLiteral("EQUAL=0 MORE=1 MORE_OR_EQUAL=2 LESS=3 LESS_OR_EQUAL=4 NOT_EQUAL=5 "
                            "ENUMVAL=6 PATTERN=7"));
    QCOMPARE(keys(QMetaEnum::fromType<DravinLimitRecord::LimitAction>()),
             QStringLiteral("NONE=0 INFO=1 WARNING=2 DENY=3"));
    // Holds the enum to four bytes, the size of a quint32.
    QCOMPARE(sizeof(FR::FieldType), sizeof(quint32));
}

void TestDravinFieldRecord::copyIsDeepAndLimitsNumbered()
{
    FR field;
    // A new record starts with an int 0, while clear() leaves the value invalid, as
    // clearKeepsLimits() checks.
    QCOMPARE(field.value, QVariant(0));
    field.FldName = QStringLiteral("volts");
    field.FldType = FR::UINT;
    field.FldLen = 12;
    field.FldOffset = 4;
    field.FldByteOrder = FR::BE;
    field.radix = FR::RadixHex;
    field.FldEdit = true;
    field.FldValue = QStringLiteral("0x10");
    field.value = QVariant(16u);

    DravinLimitRecord limit;
    limit.LimType = DravinLimitRecord::MORE;
    limit.LimAction = DravinLimitRecord::WARNING;
    limit.LimValue = QStringLiteral("100");
    // insertLimit() must ignore this number and assign its own, counting from 1. The same local is
    // then changed and inserted again to become limit 2.
    limit.number = 77;
    field.insertLimit(limit);
    limit.LimType = DravinLimitRecord::ENUMVAL;
    field.insertLimit(limit);
    QCOMPARE(field.limits.keys(), QList<quint32>({1, 2}));
    QCOMPARE(field.limits.value(2)->number, 2u);
    // This holds the next number to hand out, so it is 3 after two inserts.
    QCOMPARE(field.nextLimitNumber, 3u);

    auto *copy = new FR(field);
    QCOMPARE(copy->FldName, field.FldName);
    QCOMPARE(copy->FldType, FR::UINT);
    QCOMPARE(copy->FldLen, 12u);
    QCOMPARE(copy->FldOffset, 4u);
    QCOMPARE(copy->FldByteOrder, FR::BE);
    QCOMPARE(copy->radix, FR::RadixHex);
    QVERIFY(copy->FldEdit);
    QCOMPARE(copy->value, QVariant(16u));
    QCOMPARE(copy->nextLimitNumber, 3u);
    QCOMPARE(copy->limits.size(), 2);
    // The map holds pointers, so different addresses show that the limit was duplicated and not
    // merely referenced.
    QVERIFY(copy->limits.value(1) != field.limits.value(1));
    QCOMPARE(copy->limits.value(2)->LimType, DravinLimitRecord::ENUMVAL);
    QCOMPARE(copy->limits.value(1)->LimAction, DravinLimitRecord::WARNING);

    // The copy survives its source and does not share limits with it.
    copy->limits.value(1)->LimValue = QStringLiteral("5");
    QCOMPARE(field.limits.value(1)->LimValue, QStringLiteral("100"));
    {
        // Copying and then deleting the source checks ownership: a limit still shared with the
        // deleted record could be gone when the next line reads it.
        FR second(*copy);
        delete copy;
        QCOMPARE(second.limits.value(1)->LimValue, QStringLiteral("5"));
    }
}

void TestDravinFieldRecord::clearKeepsLimits()
{
    FR field;
    field.FldName = QStringLiteral("x");
    field.FldValue = QStringLiteral("1");
    field.FldEdit = true;
    field.FldByteOrder = FR::BE;
    field.radix = FR::RadixHex;
    // The only limit takes number 1, which moves the counter to 2.
    field.insertLimit(DravinLimitRecord());
    field.clear();
    // clear() returns to DATA, little endian and decimal, not to the enum's zero values
    // throughout: BE is 0, but LE is the default.
    QCOMPARE(field.FldType, FR::DATA);
    QCOMPARE(field.FldByteOrder, FR::LE);
    QCOMPARE(field.radix, FR::RadixDec);
    QVERIFY(!field.FldEdit);
    QVERIFY(!field.value.isValid());
    QVERIFY(field.FldName.isEmpty() && field.FldValue.isEmpty());
    // Limits survive clear() together with their counter. Resetting only the counter would let the
    // next insert reuse number 1, which is still taken.
    QCOMPARE(field.limits.size(), 1);
    QCOMPARE(field.nextLimitNumber, 2u);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDravinFieldRecord)
#include "tst_dravinfieldrecord.moc"
