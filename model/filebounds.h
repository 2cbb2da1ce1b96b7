#pragma once

// Bounds on the files the program reads whole (see model/regularfile.h), shared by readers of
// several folders.

#include <QtGlobal>

// The XML documents read whole before they are parsed (configuration, map, device
// descriptions, racks): many times the largest such file the program writes or ships, and
// little enough to hold in memory while it is parsed.
constexpr qint64 kMaxXmlFileBytes = 16 * 1024 * 1024;
