#include "window/drop_support.h"

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <vector>

namespace zel::ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x7a656c; // any number of the module's own

std::string utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

// Every name in a drop handle, in its order, each read with a buffer of its length plus one.
std::vector<std::string> filesIn(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(static_cast<size_t>(length) + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
        name.resize(copied);
        if (!name.empty())
            files.push_back(utf8(name));
    }
    return files;
}

// The file list a drag source offers, or none when it offers no CF_HDROP.
std::vector<std::string> filesOffered(IDataObject* data) {
    if (data == nullptr)
        return {};
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium)))
        return {};
    std::vector<std::string> files = filesIn(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    return files;
}

// The handlers run the editor's code; whatever it throws ends at the system's boundary as a refusal.
template <class Work>
bool refusedOnFailure(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return false;
    }
}

// The OLE drop target. All calls come on the window's thread, so the count need not be atomic.
class DropTarget final : public IDropTarget {
public:
    DropTarget(HWND window, const DropHandlers* handlers) : window(window), handlers(handlers) {}

    // A late call from the system after the tear-down finds no handlers and is refused.
    void forgetHandlers() { handlers = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            AddRef();
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = --refCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        files.clear();
        refusedOnFailure([&] {
            files = filesOffered(data);
            return true;
        });
        return answerOver(point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        return answerOver(point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        files.clear();
        if (handlers != nullptr && handlers->onDragLeave)
            refusedOnFailure([&] {
                handlers->onDragLeave();
                return true;
            });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        files.clear();
        const bool taken = refusedOnFailure([&] {
            const std::vector<std::string> dropped = filesOffered(data);
            if (handlers == nullptr || dropped.empty() || !handlers->onDrop)
                return false;
            const POINT p = clientPoint(point);
            return handlers->onDrop(p.x, p.y, dropped);
        });
        if (effect != nullptr)
            *effect = taken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

private:
    ~DropTarget() = default;

    POINT clientPoint(POINTL screen) const {
        POINT p{screen.x, screen.y};
        ScreenToClient(window, &p);
        return p;
    }

    // The key state is not used: a drop is always offered as a copy.
    HRESULT answerOver(POINTL point, DWORD* effect) {
        const bool wanted = refusedOnFailure([&] {
            if (handlers == nullptr || files.empty() || !handlers->onDragOver)
                return false;
            const POINT p = clientPoint(point);
            return handlers->onDragOver(p.x, p.y, files);
        });
        if (effect != nullptr)
            *effect = wanted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    HWND window;
    const DropHandlers* handlers;
    ULONG refCount = 1; // the support's reference
    std::vector<std::string> files;
};

// Drops through OLE when it can be had on this thread, and through the shell's older WM_DROPFILES always,
// for sources that use that protocol or when OLE is not available.
class WindowsDropSupport final : public DropSupport {
public:
    WindowsDropSupport(HWND window, DropHandlers handlers) : window(window), handlers(std::move(handlers)) {
        subclassed =
            SetWindowSubclass(window, onMessage, kSubclassId, reinterpret_cast<DWORD_PTR>(this)) != 0;
        DragAcceptFiles(window, TRUE);
        // S_FALSE (OLE was initialised on this thread already) counts: each success is balanced below.
        oleReady = SUCCEEDED(OleInitialize(nullptr));
        if (!oleReady)
            return;
        target = new DropTarget(window, &this->handlers);
        if (FAILED(RegisterDragDrop(window, target))) {
            target->Release();
            target = nullptr;
        }
    }

    ~WindowsDropSupport() override {
        if (target != nullptr) {
            RevokeDragDrop(window);
            target->forgetHandlers();
            target->Release();
        }
        if (oleReady)
            OleUninitialize();
        if (IsWindow(window))
            DragAcceptFiles(window, FALSE);
        if (subclassed)
            RemoveWindowSubclass(window, onMessage, kSubclassId);
    }

private:
    static LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR reference) {
        auto* self = reinterpret_cast<WindowsDropSupport*>(reference);
        if (message == WM_DROPFILES) {
            self->dropped(reinterpret_cast<HDROP>(wParam));
            return 0;
        }
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(window, onMessage, id);
            self->subclassed = false;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    void dropped(HDROP drop) {
        POINT point{};
        DragQueryPoint(drop, &point);
        std::vector<std::string> files;
        refusedOnFailure([&] {
            files = filesIn(drop);
            return true;
        });
        DragFinish(drop);
        if (files.empty() || !handlers.onDrop)
            return;
        refusedOnFailure([&] { return handlers.onDrop(point.x, point.y, files); });
    }

    HWND window;
    DropHandlers handlers;
    bool subclassed = false;
    bool oleReady = false;
    DropTarget* target = nullptr;
};

} // namespace

std::unique_ptr<DropSupport> acceptFileDrops(uintptr_t window, DropHandlers handlers) {
    const HWND handle = reinterpret_cast<HWND>(window);
    if (handle == nullptr || !IsWindow(handle))
        return nullptr;
    return std::make_unique<WindowsDropSupport>(handle, std::move(handlers));
}

} // namespace zel::ui
