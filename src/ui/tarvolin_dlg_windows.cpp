// The satellite windows as the main window opens and feeds them.
#include "ui/tarvolin_dlg.h"

#include <cstring>

#include "scenes/windows/scena.h"
#include "symptoms/windows/scene_edit_request.h"
#include "ui/qt_message_bus.h"
#include "ui/tarvolin_dlg_internal.h"

namespace tarvolin {

using namespace main_window;

// --- Scene setting window ----------------------------------------------------------------------

void CTarvolinDlg::OnSceneSetting() {
    if (!sceneWindow_) {
        sceneWindow_ = new CScena(bus_.get(), &records_.axis, nullptr, this);
        sceneWindow_->setChannelNames(&records_.toolTips);
        connect(sceneWindow_, &CScena::windowHidden, this,
                [this] { sceneAction_->setChecked(false); });
    }
    sceneWindow_->ShowFromMain();
    sceneAction_->setChecked(true);
}

void CTarvolinDlg::onSceneEditRequest(std::intptr_t address) {
    const auto* request = reinterpret_cast<const SceneEditRequest*>(address);
    if (!request || !request->scene || !request->chaseValues || !request->chaseTimes ||
        !request->targetName) {
        return;
    }
    OnSceneSetting();
    // The request points into the table's entries, which the cycle reads on its own thread.
    auto chase = std::make_unique<ChaseData>();
    SceneData scene{};
    std::string name;
    {
        std::optional<SymptomTable::Guard> guard;
        if (request->table) {
            guard.emplace(request->table->lock());
        }
        scene = *request->scene;
        chase->values = *request->chaseValues;
        chase->times = *request->chaseTimes;
        name = *request->targetName;
    }
    sceneWindow_->OnEditRequest(request->kind, scene, *chase, name);
    sceneWindow_->raise();
}

void CTarvolinDlg::onDmxFrame(const Message& message) {
    // The frame comes as the message's data, or (from the DMX driver) as the address in wParam.
    const void* frame = message.data ? message.data : reinterpret_cast<const void*>(message.wParam);
    if (!frame) {
        return;
    }
    DmxUniverse received{};
    std::memcpy(received.data(), frame, received.size());
    // External DMX IN symptoms read the frame on the cycle's side.
    state_.dmxInputHandover.publish(received);
    if (options_.dmxFrameToSceneWindow) {
        options_.dmxFrameToSceneWindow(received, static_cast<int>(message.lParam));
    }
    if (sceneWindow_) {
        sceneWindow_->OnDmxFrame(received, records_.receiveFirst, static_cast<int>(message.lParam));
    }
    // The cycle's slot loop reads the frame while it holds the table's lock.
    auto guard = table_.lock();
    dmxInputFrame_ = received;
    for (int e = 1; e <= guard->count(); ++e) {
        if (guard->entry(e).targetName == "DMX IN") {
            guard->entry(e).scene = dmxInputFrame_;
        }
    }
}

}  // namespace tarvolin
