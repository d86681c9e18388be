#include "app/invite_pages.h"

#include "pages/invite/invite_routes.h"

void installInvitePages(AppContext &)
{
    // The pages take the run's panel seam (panelApi()) and app seams.
    InviteRoutes::registerOpeners();
}
