// The one set of connection points of this run.
#include "shell/ConnectionPoints.h"

#include <QStringList>

namespace ConnectionPoints {

Points &points()
{
    static Points p;
    return p;
}

void reset()
{
    points() = Points{};
}

} // namespace ConnectionPoints
