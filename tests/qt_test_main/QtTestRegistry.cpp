#include "QtTestRegistry.h"

namespace QtTestRegistry {

std::vector<Entry>& Entries()
{
    // Built on first use: registrations run from the static initialisers of
    // other files, in no set order.
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace QtTestRegistry
