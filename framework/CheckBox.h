// A check box.
#pragma once

#include "framework/Window.h"

namespace framework {

class CheckBox : public Window {
public:
    using Window::Window;

    bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
    void SetChecked(bool checked) const { Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED); }
};

}  // namespace framework
