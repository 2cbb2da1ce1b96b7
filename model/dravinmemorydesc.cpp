/*
 * Builds the memory block record, which a given parent deletes.
 */
#include "model/dravinmemorydesc.h"

DravinMemoryDesc::DravinMemoryDesc(QObject *parent) : QObject(parent) {}

DravinMemoryDesc::~DravinMemoryDesc() = default;
