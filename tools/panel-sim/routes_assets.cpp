// Static files of the panel's site: "/assets/notice-banner.png", a 480x180
// picture the demonstration notices show; "/assets/slow-banner.png", which
// never answers (an image that keeps loading); any other "/assets/<name>" is
// 404 (a failing image).
#include "panel_sim.h"

namespace panelsim {

namespace {
// The adjacent literals join into one base64 text that is decoded again for each request. Replace
// the picture as a whole: by default Qt's decoder skips characters outside the alphabet without
// reporting them, so a damaged line shows up only as a broken image.
const char *const kNoticeBannerPng =
    "iVBORw0KGgoAAAANSUhEUgAAAeAAAAC0CAIAAADD3miXAAAJ00lEQVR42u3U9ZqQVR4AYC/HLXfX7u7u7k5EunOAAQaYGYYuBaWxi+7uFBUVUL"
    "d79wL2fHu+5/udO9g/fJ/nvYb3jDO7HTqz28HsZ+HAzwu/eD3bn/yy8KvKvuys7uHX3fc2fhP2/PaNcHZtd3JO4dweya7svLDz/MIFPbMdyYWF"
    "iyrbs4t7hUt6bWtcGrZe1jtcXtuSXFG4sk+yObsqbLq6cE3fbGNybeG6yobs+n7hhn7rGzeGdTf1DzfX1ia3FG4dkKzJbgurby/cMTBbldxZuK"
    "uyMrt7ULhn0OeNe8Nn9w0O99c+TR4oPDgk+SR7KHz8cOGRodlHyaOFxyofZo8PC08M+6DxZHj/qeHh6dp7yTOFZ0ck72bPhRXPF14YmS1PXiy8"
    "VFmWvdwSXmlZ2ng1LHltVOhWW5y8Xug+OlmUvREW9ij0HJO9k/Qq9K68nfVpDX1bFzT6hfn9x4YBtbeSgYVB45I3s8Fh3pDC0PHZ3GRYYXhlTj"
    "aiLYxsm91oCbNGTQijazOTMYXWicmMbGyYPq4wflI2LWkrTKhMzSa2h0ntUxrtoaujI3TWJieTC12dSWc2JXRMLUybnLUn0wszKpOymV1hVtfE"
    "xuwwYc6UMLfWlswrnCFoQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQ"
    "ta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0"
    "oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQ"
    "ta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0"
    "oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQ"
    "ta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUt6J980CM2/ud//p2MLLRsSv6VjQr/HF0Yszn7R9Ja"
    "GFv5ezZuSxi/5W+NtvDXCVvDxNpfkkmF9m3Jn7OO8KfOwuTt2R+TrsKUyh+yqTvCtB2/b0wPv5uxM8ys/ZjMKszelfyQzQnfzy3M252dTt4svF"
    "U5lc3fExbsOdl4O3z3zt6wsPZtsqiweF/yTbYknFhaWLY/+zpZXlhR+Sp790B478CXjffD8Q8Ohg9rXyQfFT4+lBzLPglHPy18djg7knxeWFk5"
    "nK06ElYfOdRYEw6uPRrW1Q4k6wsbjiX7s41h36bC5i+yvcmWwtbKnmzb8bD9+O7GjrBr55dhV21nsruw56tkR7Y3bN9X2P91ti05UDhY2ZodOh"
    "EOn9jSOBI2H/0mHKttSr4oHP822Zh9GTZ8Vfj6u2x9cqLwTWVd9u3J8N3JtY2TYc2pU+F0bXXyfeGH08mq7MewUtCCFrSgBS1oQQta0IIWtKAF"
    "LWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWt"
    "CCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAF"
    "LWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWt"
    "CCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAF"
    "LWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWt"
    "CCFrSgBS1oQQta0IIWtKAFLWhBC1rQgv5/BX12bXdyTuHcHsmu7Lyw8/zCBT2zHcmFhYsq27OLe4VLem1rXBq2XtY7XF7bklxRuLJPsjm7Kmy6"
    "unBN32xjcm3husqG7Pp+4YZ+6xs3hnU39Q8319YmtxRuHZCsyW4Lq28v3DEwW5XcWbirsjK7e1C4Z9DnjXvDZ/cNDvfXPk0eKDw4JPkkeyh8/H"
    "DhkaHZR8mjhccqH2aPDwtPDPug8WR4/6nh4enae8kzhWdHJO9mz4UVzxdeGJktT14svFRZlr3cEl5pWdp4NSx5bVToVlucvF7oPjpZlL0RFvYo"
    "9ByTvZP0KvSuvJ31aQ19Wxc0+oX5/ceGAbW3koGFQeOSN7PBYd6QwtDx2dxkWGF4ZU42oi2MbJvdaAmzRk0Io2szkzGF1onJjGxsmD6uMH5SNi"
    "1pK0yoTM0mtodJ7VMa7aGroyN01iYnkwtdnUlnNiV0CFrQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSg"
    "BS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1"
    "rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSg"
    "BS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1"
    "rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSg"
    "BS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQta0IIWtKAFLWhBC1rQgha0oAUtaEELWtCCFrSgBS1oQQv6Jx/0fwH3mnLUGl"
    "dGKwAAAABJRU5ErkJggg==";
} // namespace

// The three outcomes give a page one image that loads, one that stays pending and one that fails.
// The answers are fixed and use no fixture data, so the handler captures nothing.
void addAssetRoutes(PanelSim &sim)
{
    // As a prefix route this is tried after the exact ones, so another area can still claim a
    // single path below "/assets/" with route(). Only GET is covered; other methods fall through
    // to the general JSON 404. The trailing slash keeps a path such as "/assets-old" from
    // matching.
    sim.routePrefix("GET", QStringLiteral("/assets/"), [](const Request &r) {
        // The path is compared without its query, so an address with a cache-busting "?v=2" still
        // gets the picture. The image type has to be passed because text() would otherwise label
        // the bytes as plain text.
        if (r.path == QLatin1String("/assets/notice-banner.png"))
            return Reply::text(QByteArray::fromBase64(QByteArray(kNoticeBannerPng)), 200, "image/png");
        // A stalled reply is logged and signalled like the others, but nothing is written and the
        // socket stays open. Unlike a held answer it is not stored, so release() cannot finish it
        // later; use an override with the hold mode for an image that should arrive after a delay.
        if (r.path == QLatin1String("/assets/slow-banner.png"))
            return Reply::of(Reply::Mode::stall);
        // A complete answer, so the image fails at once instead of staying pending like the one
        // above.
        return Reply::text("not found", 404);
    });
}

} // namespace panelsim
