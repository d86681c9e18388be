import QtQuick
import Dravik.Login

// Turnstile in the form: nothing (and no space) without a usable key; a new
// key builds a new view.
CaptchaInline {
    kind: "turnstile"
    viewHeight: 72
}
