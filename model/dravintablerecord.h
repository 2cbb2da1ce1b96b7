#pragma once

// The message record of every table, queue, history, rack and of the firmware manager: the raw
// message (head and data bytes), the packet description that explains it, the decoded or
// edited field values, its direction, status, time stamps and the user who made it. Records are
// always shared as QSharedPointer<DravinTableRecord>.

#include "model/dravinmessage.h"
#include "model/dravinpacketrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class TreeItem;
class TreeModel;

class DravinTableRecord : public QObject
{
    Q_OBJECT
public:
    enum PacketStatus : int {
        CREATED = 0,    // built, not yet prepared for sending
        WAITSEND = 1,   // ready to be sent
        WAITTX = 2,     // handed to the message-server link, waiting for transmission
        SENTOK = 3,
        SENTERR = 4,
        RXOK = 5,       // received and decoded
        RXERR = 6,      // received with a length or layout error
        CREATEERR = 7,  // could not be built or decoded
        MAPERR = 8      // no description in the map for its address and message id
    };
    Q_ENUM(PacketStatus)

    enum PacketDirection : int { DIR_IN = 0, DIR_OUT = 1, DIR_UNDEFINED = 2 };
    Q_ENUM(PacketDirection)

    DravinTableRecord();
    // An empty record bound to the packet item (see fromDravinTreeItem).
    explicit DravinTableRecord(TreeItem *item);
    // An empty record, then copyFromPacketTable(other).
    DravinTableRecord(const DravinTableRecord &other);
    ~DravinTableRecord() override;

    DravinTableRecord &operator=(const DravinTableRecord &) = delete;

    // Every member to its initial state: no message, DIR_UNDEFINED, CREATED, no times.
    void commonInit();

    // Binds the record to a packet item: its description, header copy, addresses (the item's
    // map tag), default field values, user and (when not valid yet) time stamp; status
    // CREATED, recId 0; an undefined direction follows the packet type. Null changes nothing.
    void fromDravinTreeItem(TreeItem *item);

    // fieldValues = the description's default value of every field, by field number.
    void initFieldValues();
    // Sets every value of `other` under its field number; values only this record has stay.
    void copyFieldValues(const DravinTableRecord &other);

    // Takes everything from `other` but timeValid and directionValid. The copy's data block
    // and head length come from other's dataBytes, so block, length and bytes agree. A null
    // packet (or item) in `other` leaves this record's own.
    void copyFromPacketTable(const DravinTableRecord &other);
    // copyFromPacketTable, then recId = 0.
    void blankCopyFromPacketTable(const DravinTableRecord &other);

    // Takes the head of `msg` and a new block with a copy of its data (none for a null pointer
    // or length 0, which also sets the length 0). dataBytes are not touched.
    void copyDravinMessage(const tag_dravin_message &msg);
    // Frees the block (length 0) when there is one, then empties dataBytes.
    void deleteDravinMessage();
    // deleteDravinMessage, then clears the header copy and the field values.
    void freeData();

    void resetTimeShifts();

    // The compact form of a stored copy of a clean receipt (RXOK, data bytes of the head's
    // length, a value for every field of its description): the field values and the data
    // block, which the data bytes and the description give again, are released, and
    // expandDecoded() decodes them again. A store that keeps records in compact form expands
    // each one before anyone else reads it; a copy made from a compact record is in full form.
    // compactDecoded() is only for a record whose values are still what fillFromDravinMsg
    // decoded; it returns false, changing nothing, for any other.
    bool compactDecoded();
    void expandDecoded();
    bool isCompact() const { return m_compact; }

    // The direction of the message by its addresses and the map: receiver 1 is the ground
    // station (DIR_IN); else DIR_OUT when the receiver's device describes the message id,
    // DIR_IN when the sender's does, DIR_UNDEFINED otherwise.
    int direction_from_address(TreeModel *tree);

    // Resolves a record whose head and dataBytes are set against the map and decodes it.
    // Status: MAPERR without a description ("Undefined msgid"), RXERR when the length differs
    // from the description ("Invalid packet length"), decoding's own status when decoding
    // fails, RXOK otherwise. Returns the error text, empty on success; always empty when
    // `quiet` is set.
    QString fillFromDravinMsg(TreeModel *tree, bool quiet);

    // Packs fieldValues, in field-number order and back to back, into dataBytes and a new data
    // block; the head is set from the header copy and the addresses. True when the packed data
    // has the length the head announces (no block otherwise). An empty value map gives no data
    // and true.
    bool composeDravinMessage();
    // Unpacks dataBytes into the values of the keys of fieldValues, each field read at its
    // offset. Sets the status (RXOK, RXERR, CREATEERR); returns the error text, empty on
    // success.
    QString decomposeDravinMessage();

    // Appends `count` bits of `bytes` to the bit buffer `bits` (one byte per bit), least
    // significant bits of each byte first taken, each byte's bits standing most significant
    // first; `order` non-zero puts the call's bytes in reverse order. The insertion place
    // follows the description's bit-numbering scheme.
    void expandBit2ByteData(QByteArray *bits, const QByteArray *bytes, int count, int order);
    // Appends the first `count` bits of `bits` to `bytes`, 8 per byte, first bit most
    // significant; a last group of r < 8 bits goes to the low r bits of one more byte.
    static void compressByte2BitData(QByteArray *bytes, QByteArray *bits, int count, bool flag);
    static QByteArray swapBytesInQByteArray(QByteArray *bytes);

    // The message line of the head and dataBytes ("SRC=0X5, DST=0X1A, ..., data:abcd").
    QString toStr();
    // Fills the record from a message line with its optional "dir:", "time:" and "notes:"
    // items and resolves it (fillFromDravinMsg). A well-resolved record is ready to send
    // (WAITSEND). A time below one year since the epoch is a shift, above it a calendar time.
    bool fromStr(QString &notes, double &time, QString line, TreeModel *tree, bool quiet);
    bool fromStr(double &time, QString line, TreeModel *tree);
    bool fromStr(QString line, TreeModel *tree);
    // The log line: time;stamp;direction;source;destination;  id;length;status;data and a
    // line feed.
    QString toLogStr();

    quint32 recId = 0;           // given by the table model that takes the record
    QDateTime created;           // UTC
    QString createdBy;           // from USER
    int direction = DIR_UNDEFINED;  // PacketDirection
    int status = CREATED;           // PacketStatus
    quint32 sender = 0;
    quint32 receiver = 0;
    QSharedPointer<DravinPacketRecord> packet;  // the packet item's description; may be null
    TreeItem *treeItem = nullptr;                // not owned
    DravinPacketRecord header;   // copy of the description's header; never holds fields
    tag_dravin_message message;  // head and the record's own block (malloc), or null
    QByteArray dataBytes;        // the data bytes that composing writes and decoding reads
    double sendTime = 0;         // seconds since the epoch, UTC
    double timeShift = 0;        // seconds after the previous record
    double absTime = 0;          // seconds since the epoch, UTC
    bool isAbsTime = false;
    bool timeValid = true;
    bool directionValid = true;
    QString notes;
    QMap<quint32, QVariant> fieldValues;  // field number -> value
    quint64 stamp = 0;           // message-server stamp id of this record; 0 when none

private:
    void m_setBlock(const QByteArray &bytes);
    bool m_compact = false;
    // Adds the description's default value of every field that fieldValues lacks.
    void m_addMissingDefaults();
};

Q_DECLARE_METATYPE(QSharedPointer<DravinTableRecord>)
