#pragma once

// The one-line text form of a message, as the queue, schedule, repeat-list and rack files hold
// it: "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd", optionally followed by the items
// "dir:", "time:" and "notes:".

#include "model/dravinmessage.h"

#include <QByteArray>
#include <QString>

// The message line of `msg` without time and notes: the four head items in upper-case
// hexadecimal, then, when the length is not 0 and `data` is given, ", data:" and all bytes of
// `data` in lower-case hexadecimal.
QString dravinToStr(tag_dravin_message *msg, QByteArray *data);

// Parses a message line into `msg` (head, and a new malloc block of the data that the caller
// then owns) and `data`. The head keys SRC, DST, MSGID, DLEN and the data key take any letter
// case; "dir:", "time:" and "notes:" are lower case, and notes are read only after a "time:"
// item. Notes run to the end of the line; every other item is looked for only in front of
// "notes:". True when at least four of the head, direction, time and notes items were read. A
// line whose data item holds fewer than 2 x DLEN hexadecimal digits, or none, is refused.
bool dravinFromStr(QString &notes, double &time, unsigned int &dir, tag_dravin_message *msg,
                   QString line, QByteArray *data);
bool dravinFromStr(double &time, unsigned int &dir, tag_dravin_message *msg, QString line,
                   QByteArray *data);
bool dravinFromStr(tag_dravin_message *msg, QString line, QByteArray *data);
