#pragma once

class SignonWindowLogic;

// Opens the sign-on window over the logic and returns when it has closed; the
// outcome is window.Tag().
void RunSignonWindow(SignonWindowLogic& window);
