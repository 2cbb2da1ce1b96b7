// Composing and decoding a 256-byte message of 64 fields of mixed types, once per sent and
// once per received message in the running program.

#include "model/dravintablerecord.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace {

// Times packing 64 field values into a 256-byte message and unpacking them again, for schemes 0
// and 2. Both benchmarks start from makeRecord, which lays the kGroup pattern out as a packet
// description and fills in values from sampleValue. BM_Compose packs that record repeatedly;
// BM_Decompose packs it once, hands the bytes to a second record and unpacks those repeatedly.
// Results are checked after the timed loop, so the checks cost no measured time.
constexpr int kFields = 64;

struct FieldKind {
    DravinFieldRecord::FieldType type;
    quint32 length;
    DravinFieldRecord::FieldByteOrder order;
};

// Eight fields of 256 bits, repeated eight times: 2048 bits, 256 bytes.
const FieldKind kGroup[] = {
    {DravinFieldRecord::UINT, 8, DravinFieldRecord::LE},
    {DravinFieldRecord::INT, 16, DravinFieldRecord::LE},
    {DravinFieldRecord::UINT, 32, DravinFieldRecord::BE},
    {DravinFieldRecord::FLOAT, 32, DravinFieldRecord::BE},
    {DravinFieldRecord::BIT, 1, DravinFieldRecord::LE},
    {DravinFieldRecord::INT, 7, DravinFieldRecord::LE},
    {DravinFieldRecord::DOUBLE, 64, DravinFieldRecord::LE},
    {DravinFieldRecord::DATA, 96, DravinFieldRecord::LE},
};

// Depends only on kind and index, and each value must fit its field's width, because BM_Decompose
// compares the decoded values with these for equality.
QVariant sampleValue(const FieldKind &kind, int i)
{
    switch (kind.type) {
    case DravinFieldRecord::UINT:
        // Keeps the top `length` bits of the product: for i = 0 and length 8 the shift is 24 and
        // the value 0x9E. The length must be 1 to 32, as a shift by 32 is undefined.
        return QVariant(uint(0x9E3779B9u * uint(i + 1)) >> (32 - kind.length));
    case DravinFieldRecord::INT:
        // Ranges from -20 to 19, which fits even the 7-bit signed field (-64 to 63).
        return QVariant(i % 40 - 20);
    case DravinFieldRecord::FLOAT:
        return QVariant(float(i) * 0.25f);
    case DravinFieldRecord::BIT:
        return QVariant(i % 3 == 0);
    case DravinFieldRecord::DOUBLE:
        return QVariant(double(i) / 7.0);
    default:
        // 12 bytes fill the 96 bits of the DATA field exactly.
        return QVariant(QByteArray(12, char(0xA0 + i % 16)));
    }
}

// A record bound to a 64-field description of the given scheme, its values set.
void makeRecord(DravinTableRecord &rec, int scheme)
{
    QSharedPointer<DravinPacketRecord> packet(new DravinPacketRecord);
    packet->PacId = 0x40;
    packet->PacName = QStringLiteral("Bench");
    packet->SchemeVersion = quint32(scheme);
    quint32 offset = 0;
    for (int i = 0; i < kFields; ++i) {
        const FieldKind &kind = kGroup[i % 8];
        DravinFieldRecord field;
        field.FldType = kind.type;
        field.FldLen = kind.length;
        field.FldByteOrder = kind.order;
        // Offsets count bits, without gaps: field 8, the first of the second group, starts at 256.
        field.FldOffset = offset;
        offset += kind.length;
        packet->insertField(field);
    }
    packet->DataLen = offset / 8;
    rec.packet = packet;
    rec.header.copyHeader(packet);
    rec.sender = 0x05;
    rec.receiver = 0x1A;
    for (int i = 0; i < kFields; ++i)
        rec.fieldValues.insert(quint32(i), sampleValue(kGroup[i % 8], i));
}

void reportPerField(benchmark::State &state)
{
    // Inverting the rate gives time per field: 6.4 us per iteration shows as 100 ns.
    state.counters["per_field"] = benchmark::Counter(
        kFields, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * 256);
}

void BM_Compose(benchmark::State &state)
{
    DravinTableRecord rec;
    makeRecord(rec, int(state.range(0)));
    for (auto _ : state) {
        const bool ok = rec.composeDravinMessage();
        benchmark::DoNotOptimize(ok);
    }
    if (rec.dataBytes.size() != 256 || rec.message.length != 256) {
        state.SkipWithError("compose did not give 256 bytes");
        return;
    }
    reportPerField(state);
}

void BM_Decompose(benchmark::State &state)
{
    DravinTableRecord source;
    makeRecord(source, int(state.range(0)));
    if (!source.composeDravinMessage()) {
        state.SkipWithError("compose failed");
        return;
    }
    // A separate record, so that matching values can only come from decoding the copied bytes.
    DravinTableRecord rec;
    rec.packet = source.packet;
    rec.header.copyHeader(source.header);
    rec.message.msgId = source.message.msgId;
    rec.message.source = source.message.source;
    rec.message.destination = source.message.destination;
    rec.message.length = source.message.length;
    rec.dataBytes = source.dataBytes;
    rec.initFieldValues();
    for (auto _ : state) {
        QString error = rec.decomposeDravinMessage();
        benchmark::DoNotOptimize(error);
    }
    if (rec.status != DravinTableRecord::RXOK || rec.fieldValues != source.fieldValues) {
        state.SkipWithError("decoding did not give the composed values back");
        return;
    }
    reportPerField(state);
}

} // namespace

BENCHMARK(BM_Compose)->ArgName("scheme")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decompose)->ArgName("scheme")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
