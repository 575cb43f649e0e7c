// The main window's creation: the status-bar panes beside the toolbar the platform built.
#include "app/main_frm.h"

#include "app/resource_ids.h"
#include "app/resources.h"

CMainFrame::CMainFrame() : m_frame(velorinResources()) {}

bool CMainFrame::OnCreate() {
    m_frame.setStatusPanes({ids::kMessagePane, ids::kPaneU, ids::kPaneV});
    return true;
}
