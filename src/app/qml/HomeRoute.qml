import Dravik.Pages

// The root route "/home": the home page.
HomePage {}
