// The abbreviations file (also one taken over from an older installation): loaded; what loaded is
// saved and must read back the same after a second save.
#include "StoreTarget.h"

#include "contacts/stores/gAbbreviations.h"

#include <cstdlib>

namespace {

bool same(const std::vector<gAbbreviations::Abbreviation> &a,
          const std::vector<gAbbreviations::Abbreviation> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Active != b[i].Active || a[i].Desc != b[i].Desc || a[i].Abbr != b[i].Abbr)
            return false;
    }
    return true;
}

// Saves what is loaded and loads it again.
bool saveAndLoad()
{
    return gAbbreviations::gAbbrSave().ok() && gAbbreviations::gAbbrLoad().ok();
}

} // namespace

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    gAbbreviations::gAbbrInit();
    bool loaded = false;
    Fuzz::loadStore(gAbbreviations::gAbbrFileName(), input,
                    [&] { loaded = gAbbreviations::gAbbrLoad().ok(); });
    if (!loaded || !saveAndLoad())
        return;
    const std::vector<gAbbreviations::Abbreviation> once = gAbbreviations::Abbreviations();
    if (!saveAndLoad() || !same(once, gAbbreviations::Abbreviations()))
        std::abort(); // a saved file that reads back otherwise loses what the user had
}
