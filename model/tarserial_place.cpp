// Putting the members of an unpacked device profile in place, all or none, through a file
// replace (model/filereplace.h) that a load killed half-way leaves to the next start.

#include "model/tarserial.h"

#include "model/filereplace.h"

#include <QSet>

bool CTarSerializer::placeMembers(const QList<StagedMember> &members, FileReplace &replace)
{
    // The last member of a name is the one that counts.
    QList<StagedMember> places;
    QSet<QString> seen;
    for (auto it = members.crbegin(); it != members.crend(); ++it) {
        if (seen.contains(it->destination))
            continue;
        seen.insert(it->destination);
        places.prepend(*it);
    }
    for (const StagedMember &p : qAsConst(places))
        replace.add(p.name, p.stagedPath);
    return replace.commit();
}
