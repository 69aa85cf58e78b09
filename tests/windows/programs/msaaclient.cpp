// A small reader of the player's accessible objects, as assistive
// technology reads them (Microsoft Active Accessibility, from another
// process): run under Windows or Wine beside the running Lumetra.exe.
//
//   msaaclient.exe tree          the main window's tree, one object a line
//   msaaclient.exe press NAME    the default action of the button NAME
//   msaaclient.exe events SECS   the WinEvents of the player, for SECS s
//
// A line of the tree: depth, role, state (hexadecimal), left, top, width,
// height (on the screen), name, value, default action, and the name of the
// object found at the centre of that place (AccessibleObjectFromPoint),
// separated by tabs; a missing text is empty. An event line: "event", the event's name, then
// the object's line without its depth. "ready" tells that the hook is
// set. Texts are UTF-8. Exits 1, with the reason, when the window or the
// object is not there.

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t mainCaption[] = L"Lumetra {П.\\CD}";

void print(const std::string &line)
{
    const std::string withEnd = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), withEnd.data(), DWORD(withEnd.size()), &written, nullptr);
}

std::string utf8(const wchar_t *text, int length = -1)
{
    if (!text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back();
    return out;
}

std::string hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lx", value);
    return text;
}

// A text property; empty when the object has none.
template <class Getter>
std::string textOf(Getter get)
{
    BSTR text = nullptr;
    std::string out;
    if (get(&text) == S_OK && text)
        out = utf8(text, int(SysStringLen(text)));
    SysFreeString(text);
    // A tab or a line break would split the line.
    for (char &c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

long numberOf(HRESULT result, const VARIANT &value)
{
    return result == S_OK && value.vt == VT_I4 ? value.lVal : -1;
}

VARIANT childId(long id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// The name of the object the system finds at `point` on the screen.
std::string nameAt(POINT point)
{
    IAccessible *found = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (AccessibleObjectFromPoint(point, &found, &child) != S_OK || !found)
        return {};
    const std::string name = textOf([&](BSTR *text) { return found->get_accName(child, text); });
    found->Release();
    VariantClear(&child);
    return name;
}

// role, state, place, name, value, action of `object`'s child `id`, and
// the name found at the place's centre.
std::string describe(IAccessible *object, long id)
{
    const VARIANT child = childId(id);
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    const long roleNumber = numberOf(object->get_accRole(child, &role), role);
    const long stateBits = numberOf(object->get_accState(child, &state), state);
    long left = 0, top = 0, width = 0, height = 0;
    object->accLocation(&left, &top, &width, &height, child);
    const std::string name = textOf([&](BSTR *text) { return object->get_accName(child, text); });
    const std::string value = textOf([&](BSTR *text) { return object->get_accValue(child, text); });
    const std::string action = textOf([&](BSTR *text) { return object->get_accDefaultAction(child, text); });
    return std::to_string(roleNumber) + "\t" + hex(static_cast<unsigned long>(stateBits)) + "\t"
           + std::to_string(left) + "\t" + std::to_string(top) + "\t" + std::to_string(width) + "\t"
           + std::to_string(height) + "\t" + name + "\t" + value + "\t" + action + "\t"
           + nameAt({left + width / 2, top + height / 2});
}

HWND findMainWindow()
{
    for (int tries = 0; tries < 100; ++tries) {
        if (HWND window = FindWindowW(L"LumetraForm", mainCaption))
            return window;
        Sleep(100);
    }
    return nullptr;
}

IAccessible *clientOf(HWND window)
{
    IAccessible *object = nullptr;
    const HRESULT result = AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                                      reinterpret_cast<void **>(&object));
    if (FAILED(result) || !object) {
        print("no accessible object for the main window's client area: " + hex(static_cast<unsigned long>(result)));
        return nullptr;
    }
    return object;
}

// Calls `visit(object, id, depth)` for the object and each of its
// descendants, depth first, in the children's order.
template <class Visit>
void walk(IAccessible *object, int depth, Visit &visit)
{
    if (!visit(object, CHILDID_SELF, depth))
        return;
    long count = 0;
    object->get_accChildCount(&count);
    for (long id = 1; id <= count; ++id) {
        IDispatch *dispatch = nullptr;
        if (object->get_accChild(childId(id), &dispatch) == S_OK && dispatch) {
            IAccessible *inner = nullptr;
            dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void **>(&inner));
            dispatch->Release();
            if (inner) {
                walk(inner, depth + 1, visit);
                inner->Release();
            }
            continue;
        }
        if (!visit(object, id, depth + 1))
            return;
    }
}

int printTree(IAccessible *root)
{
    auto visit = [](IAccessible *object, long id, int depth) {
        print(std::to_string(depth) + "\t" + describe(object, id));
        return true;
    };
    walk(root, 0, visit);
    return 0;
}

int press(IAccessible *root, const std::wstring &name)
{
    bool found = false;
    HRESULT result = E_FAIL;
    auto visit = [&](IAccessible *object, long id, int) {
        if (found)
            return false;
        const VARIANT child = childId(id);
        VARIANT role;
        VariantInit(&role);
        BSTR text = nullptr;
        object->get_accName(child, &text);
        const bool named = text && name == std::wstring(text, SysStringLen(text));
        SysFreeString(text);
        if (named && numberOf(object->get_accRole(child, &role), role) == ROLE_SYSTEM_PUSHBUTTON) {
            found = true;
            result = object->accDoDefaultAction(child);
        }
        return !found;
    };
    walk(root, 0, visit);
    if (!found) {
        print("no button named " + utf8(name.c_str()));
        return 1;
    }
    print("default action: " + hex(static_cast<unsigned long>(result)));
    return result == S_OK ? 0 : 1;
}

const char *eventName(DWORD event)
{
    switch (event) {
    case EVENT_OBJECT_SHOW: return "show";
    case EVENT_OBJECT_HIDE: return "hide";
    case EVENT_OBJECT_REORDER: return "reorder";
    case EVENT_OBJECT_FOCUS: return "focus";
    case EVENT_OBJECT_SELECTION: return "selection";
    case EVENT_OBJECT_STATECHANGE: return "state";
    case EVENT_OBJECT_LOCATIONCHANGE: return "location";
    case EVENT_OBJECT_NAMECHANGE: return "name";
    case EVENT_OBJECT_VALUECHANGE: return "value";
    default: return nullptr;
    }
}

void CALLBACK eventHeard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    const char *name = eventName(event);
    if (!name || object != OBJID_CLIENT)
        return;
    IAccessible *accessible = nullptr;
    VARIANT id;
    VariantInit(&id);
    if (AccessibleObjectFromEvent(window, DWORD(object), DWORD(child), &accessible, &id) != S_OK || !accessible) {
        print(std::string("event\t") + name + "\tunreadable");
        return;
    }
    print(std::string("event\t") + name + "\t" + describe(accessible, id.vt == VT_I4 ? id.lVal : CHILDID_SELF));
    accessible->Release();
}

int listen(HWND window, double seconds)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_END, nullptr, &eventHeard, process,
                                               0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        print("no event hook");
        return 1;
    }
    print("ready");
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    UnhookWinEvent(hook);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        print("usage: msaaclient tree | press NAME | events SECONDS");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring command = argv[1];
    const HWND window = findMainWindow();
    if (!window) {
        print("the player's main window is not there");
        return 1;
    }
    if (command == L"events")
        return listen(window, argc > 2 ? std::wcstod(argv[2], nullptr) : 10);
    IAccessible *root = clientOf(window);
    if (!root)
        return 1;
    int code = 2;
    if (command == L"tree")
        code = printTree(root);
    else if (command == L"press" && argc > 2)
        code = press(root, argv[2]);
    root->Release();
    return code;
}
