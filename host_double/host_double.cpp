#include "host_double/host_double.h"

#include "host_double/editor_messages.h"

#include <algorithm>
#include <cstring>

namespace {

// Scintilla messages the double uses for its own bookkeeping.
constexpr UINT SCI_GETLENGTH = 2006;
constexpr UINT SCI_GETDOCPOINTER = 2357;
constexpr UINT SCI_SETDOCPOINTER = 2358;
constexpr UINT SCI_CREATEDOCUMENT = 2375;
constexpr UINT SCI_RELEASEDOCUMENT = 2377;
constexpr UINT SCI_GETCHARACTERPOINTER = 2520;

// The range viewProc records; painting, focus and other window messages outside it pass through
// unrecorded.
constexpr UINT kFirstScintillaMessage = 2000;
constexpr UINT kLastScintillaMessage = 4999;

const wchar_t kCounterClass[] = L"TamrelByteCounter";

HostDouble* selfOf(HWND window) {
    // GWLP_USERDATA rather than a window property: under Wine every GetPropW is a round
    // trip to the server, which would dwarf the cost of the messages being measured.
    return reinterpret_cast<HostDouble*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The main window gets messages during CreateWindowExW, before the constructor stores this in
    // its user data, and after the destructor clears it; those go to DefWindowProcW.
    HostDouble* self = selfOf(window);
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->hostProc(window, message, wParam, lParam);
}

LRESULT CALLBACK mainViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // No null check here: the view procedures are installed only after the user data is set and
    // removed before it is cleared.
    return selfOf(window)->viewProc(kMainView, window, message, wParam, lParam);
}

LRESULT CALLBACK secondViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return selfOf(window)->viewProc(kSecondView, window, message, wParam, lParam);
}

void registerClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSW windowClass = {};
    // Several doubles share one registration; an existing class keeps the procedure it was first
    // registered with.
    if (GetClassInfoW(GetModuleHandleW(nullptr), name, &windowClass)) {
        return;
    }
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

HWND createChild(const wchar_t* windowClass, HWND parent, bool visible) {
    return CreateWindowExW(0, windowClass, L"", WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 400,
                           300, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

} // namespace

bool loadScintilla() {
    static HMODULE scintilla = nullptr;
    if (scintilla == nullptr) {
        wchar_t path[MAX_PATH];
        DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        // Cuts the program's path back to the last backslash, keeping the folder with its trailing
        // separator.
        while (length > 0 && path[length - 1] != L'\\') {
            --length;
        }
        lstrcpyW(path + length, L"Scintilla.dll");
        // Loaded once and never freed; a failed load leaves the handle null, so the next call
        // tries again.
        scintilla = LoadLibraryW(path);
    }
    return scintilla != nullptr;
}

HostDouble::HostDouble(bool visible, ViewKind kind, const wchar_t* windowClass)
    : kind_(kind), visible_(visible) {
    registerClass(windowClass, hostWindowProc);
    registerClass(kCounterClass, DefWindowProcW);
    const wchar_t* viewClass = kind == ViewKind::scintilla ? L"Scintilla" : kCounterClass;
    window_ = CreateWindowExW(0, windowClass, L"Tamrel Templates host", WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, 900, 600, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const WNDPROC procs[2] = {mainViewProc, secondViewProc};
    for (int i = 0; i < 2; ++i) {
        views_[i] = createChild(viewClass, window_, visible);
        // User data is set before the procedure is swapped, so the first message the new procedure
        // sees finds the double.
        SetWindowLongPtrW(views_[i], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // SetWindowLongPtrW returns the class procedure it replaces; viewProc forwards every
        // message to it.
        viewClassProcs_[i] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(views_[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procs[i])));
    }
    if (kind == ViewKind::scintilla) {
        reader_ = createChild(viewClass, window_, false);
    }
    if (visible) {
        ShowWindow(window_, SW_SHOW);
    }
}

HostDouble::~HostDouble() {
    // Releases the reference each document got from SCI_CREATEDOCUMENT. Byte-counting documents
    // hold pointer 0 and are skipped, so such a double's null reader is never sent to.
    for (const Document& document : documents_) {
        if (document.pointer != 0) {
            ownSend(reader_, SCI_RELEASEDOCUMENT, 0, document.pointer);
        }
    }
    for (int i = 0; i < 2; ++i) {
        // Original procedures and user data are restored before DestroyWindow, so the views'
        // destruction messages reach their class procedure, not this object.
        SetWindowLongPtrW(views_[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(viewClassProcs_[i]));
        SetWindowLongPtrW(views_[i], GWLP_USERDATA, 0);
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

NppData HostDouble::handles() const {
    return NppData{window_, views_[kMainView], views_[kSecondView]};
}

HWND HostDouble::window() const {
    return window_;
}

HWND HostDouble::view(int index) const {
    return views_[index];
}

void HostDouble::setCurrentView(int view) {
    currentView_ = view;
}

void HostDouble::answerCurrentViewWith(int answer) {
    viewAnswer_ = answer;
}

bool HostDouble::activate() {
    // A window must be visible to become active; tests keep it off screen.
    if (!IsWindowVisible(window_)) {
        // Shown at -2000,-2000 without resizing, since an invisible window cannot become active.
        SetWindowPos(window_, nullptr, -2000, -2000, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    return GetActiveWindow() == window_ && GetForegroundWindow() == window_;
}

void HostDouble::setRecording(bool on) {
    recording_ = on;
}

const std::vector<ReceivedMessage>& HostDouble::messages() const {
    return messages_;
}

void HostDouble::clearMessages() {
    messages_.clear();
}

std::size_t HostDouble::documentCount() const {
    return documents_.size();
}

int HostDouble::documentView(std::size_t index) const {
    return documents_.at(index).view;
}

std::size_t HostDouble::openDocuments(int view) const {
    return static_cast<std::size_t>(
        std::count_if(documents_.begin(), documents_.end(),
                      [view](const Document& document) { return document.view == view; }));
}

bool HostDouble::moveCurrentDocumentToOtherView() {
    // Any current view other than kSecondView, kViewUnknown included, counts as the main view.
    int from = currentView_ == kSecondView ? kSecondView : kMainView;
    int to = from == kMainView ? kSecondView : kMainView;
    auto shown = static_cast<std::intptr_t>(ownSend(views_[from], SCI_GETDOCPOINTER, 0, 0));
    auto moving = std::find_if(documents_.begin(), documents_.end(), [&](const Document& document) {
        // shown != 0 excludes byte-counting documents: there SCI_GETDOCPOINTER reaches
        // DefWindowProcW and yields 0, so the move fails.
        return document.view == from && document.pointer == shown && shown != 0;
    });
    if (moving == documents_.end()) {
        return false;
    }
    moving->view = to;
    ownSend(views_[to], SCI_SETDOCPOINTER, 0, shown);
    // The view it left shows its newest document still there, or an empty one.
    auto left = std::find_if(documents_.rbegin(), documents_.rend(),
                             [from](const Document& document) { return document.view == from; });
    ownSend(views_[from], SCI_SETDOCPOINTER, 0, left == documents_.rend() ? 0 : left->pointer);
    currentView_ = to;
    if (visible_) {
        SetFocus(views_[to]); // a visible double's current view follows the focus
    }
    return true;
}

std::string HostDouble::documentText(std::size_t index) const {
    // Borrows the hidden reader for the document, then switches it away with pointer 0, so the
    // reader holds none of documents_ between calls.
    ownSend(reader_, SCI_SETDOCPOINTER, 0, documents_.at(index).pointer);
    std::string text = textOf(reader_);
    ownSend(reader_, SCI_SETDOCPOINTER, 0, 0);
    return text;
}

std::string HostDouble::viewText(int view) const {
    return textOf(views_[view]);
}

std::size_t HostDouble::countedBytes(int view) const {
    return counted_[view];
}

std::string HostDouble::textOf(HWND scintilla) const {
    auto length = static_cast<std::size_t>(ownSend(scintilla, SCI_GETLENGTH, 0, 0));
    // The text comes as one contiguous buffer; the length from SCI_GETLENGTH bounds the copy, so
    // no terminating NUL is needed.
    auto bytes = reinterpret_cast<const char*>(ownSend(scintilla, SCI_GETCHARACTERPOINTER, 0, 0));
    return std::string(bytes, length);
}

LRESULT HostDouble::ownSend(HWND target, UINT message, WPARAM wParam, LPARAM lParam) const {
    // A counter, so sends that nest keep recording off until the outermost one returns.
    ++ownSends_;
    LRESULT result = SendMessageW(target, message, wParam, lParam);
    --ownSends_;
    return result;
}

void HostDouble::record(ReceivedMessage message) {
    if (recording_) {
        messages_.push_back(message);
    }
    // onMessage runs even with recording off.
    if (onMessage) {
        onMessage(message);
    }
}

// Like the real host: a new empty document, current in the current view.
void HostDouble::openNewDocument() {
    int view = currentView_ == kSecondView ? kSecondView : kMainView;
    if (kind_ == ViewKind::byteCounter) {
        // A new byte-counting document starts the view's count again at zero, with pointer 0.
        counted_[view] = 0;
        documents_.push_back(Document{view, 0});
        return;
    }
    auto document = static_cast<std::intptr_t>(ownSend(views_[view], SCI_CREATEDOCUMENT, 0, 0));
    ownSend(views_[view], SCI_SETDOCPOINTER, 0, document);
    documents_.push_back(Document{view, document});
}

LRESULT HostDouble::hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT handled = 0;
    // onWindowMessage sees every host-window message first, WM_SIZE included; when it returns true
    // nothing below runs and nothing is recorded.
    if (onWindowMessage && onWindowMessage(message, wParam, lParam, handled)) {
        return handled;
    }
    switch (message) {
    case NPPM_MENUCOMMAND:
        // The document is opened before recording, so an onMessage callback already finds it in
        // documentCount.
        if (lParam == IDM_FILE_NEW) {
            openNewDocument();
        }
        record({MessageTarget::host, message, wParam, lParam, {}});
        return TRUE;
    case NPPM_GETNBOPENFILES: {
        // Any lParam other than the two view selectors, kAllOpenFiles included, counts the
        // documents of both views.
        std::size_t open = lParam == kPrimaryViewFiles  ? openDocuments(kMainView)
                           : lParam == kSecondViewFiles ? openDocuments(kSecondView)
                                                        : documents_.size();
        record({MessageTarget::host, message, wParam, lParam, {}});
        return static_cast<LRESULT>(open);
    }
    case NPPM_GETCURRENTSCINTILLA: {
        // A forced answer wins over the current view; an answer of kViewUnknown writes nothing, so
        // the caller's integer keeps what it held.
        int answer = viewAnswer_.value_or(currentView_);
        if (answer != kViewUnknown) {
            *reinterpret_cast<int*>(lParam) = answer;
        }
        record({MessageTarget::host, message, wParam, lParam, {}});
        return TRUE;
    }
    case WM_SIZE: {
        int width = LOWORD(lParam);
        int height = HIWORD(lParam);
        // Side by side: for a width of 901 the main view gets 450 pixels and the second the
        // remaining 451, from x = 450.
        MoveWindow(views_[kMainView], 0, 0, width / 2, height, TRUE);
        MoveWindow(views_[kSecondView], width / 2, 0, width - width / 2, height, TRUE);
        return 0;
    }
    default:
        // Any other message of the private range is recorded and answered 0, so host messages the
        // double does not know still appear in the record.
        if (message >= WM_USER && message < WM_APP) {
            record({MessageTarget::host, message, wParam, lParam, {}});
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT HostDouble::viewProc(int view, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (kind_ == ViewKind::byteCounter && message == SCI_APPENDTEXT) {
        counted_[view] += wParam;
    } else if (kind_ == ViewKind::byteCounter && message == SCI_SETTEXT) {
        // SCI_SETTEXT replaces the text, so the count becomes the new text's length rather than
        // growing.
        counted_[view] = std::strlen(reinterpret_cast<const char*>(lParam));
    }
    if (visible_ && message == WM_SETFOCUS) {
        // Only a visible double follows the focus; a hidden one changes view only through
        // setCurrentView or a document move.
        currentView_ = view;
    }
    // Forwarded before recording, so onMessage observes the view after the message took effect.
    LRESULT result = CallWindowProcW(viewClassProcs_[view], window, message, wParam, lParam);
    if (ownSends_ > 0 || message < kFirstScintillaMessage || message > kLastScintillaMessage) {
        return result;
    }
    ReceivedMessage received{view == kMainView ? MessageTarget::mainView
                                               : MessageTarget::secondView,
                             message,
                             wParam,
                             lParam,
                             {}};
    if (message == SCI_APPENDTEXT) {
        // Copies exactly wParam bytes, so the appended bytes need no terminator.
        received.bytes.assign(reinterpret_cast<const char*>(lParam), wParam);
    } else if (message == SCI_SETTEXT) {
        received.bytes = reinterpret_cast<const char*>(lParam);
    }
    record(received);
    return result;
}
