/*
 * Builds the memory access record, which a given parent deletes.
 */
#include "model/dravinmemaccessdesc.h"

DravinMemAccessDesc::DravinMemAccessDesc(QObject *parent) : QObject(parent) {}

DravinMemAccessDesc::~DravinMemAccessDesc() = default;
