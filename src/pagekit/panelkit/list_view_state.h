#pragma once
// What a list page shows, one view at a time, in this order of precedence:
// the loading view, then the failure, then the empty view, then the list.
// A view model's `view` property is this number; its QML enum names the
// same values (Loading, Error, Empty, Content).

namespace listview {

enum Shown { loading = 0, error = 1, empty = 2, content = 3 };

constexpr int shown(bool loading, bool failed, bool empty)
{
    return loading ? Shown::loading : failed ? Shown::error : empty ? Shown::empty : Shown::content;
}

} // namespace listview
