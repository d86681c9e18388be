import QtQuick
import Dravik.Login

// reCAPTCHA v2 in the form: nothing (and no space) without a usable key.
CaptchaInline {
    kind: "recaptchaV2"
    viewHeight: 78
}
