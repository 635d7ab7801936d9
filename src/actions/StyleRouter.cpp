#include "actions/StyleRouter.h"

namespace {

StyleRouter*& current()
{
    static StyleRouter* router = nullptr;
    return router;
}

}  // namespace

StyleRouter* StyleRouter::shared()
{
    return current();
}

void StyleRouter::setShared(StyleRouter* router)
{
    current() = router;
}
