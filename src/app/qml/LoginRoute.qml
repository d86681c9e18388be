import Dravik.Manager
import Dravik.Login

// The root route "/login": the sign-in page, in the mobile layout while the
// window is narrow.
LoginPage {
    mobile: Shell.mobile
}
