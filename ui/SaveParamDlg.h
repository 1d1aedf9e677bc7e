// The save parameter dialog ("保存パラメータ"): how deep and how wide a
// page-save run follows links, what becomes of links it does not fetch, and
// how many workers it runs with what pause. Nothing reaches the caller until
// OK is accepted.
#pragma once

#include "platform/afx/Dialog.h"

#include <cstdint>
#include <memory>

class CDownloaderConfig;

constexpr int IDC_SAVE_LEVEL = 1018;
constexpr int IDC_SAVE_OFFSITE = 1220;
constexpr int IDC_SAVE_CONVERT_RELATIVE = 1236;
constexpr int IDC_SAVE_CONVERT_ABSOLUTE = 1235;
constexpr int IDC_SAVE_CONVERT_NONE = 1066;
constexpr int IDC_SAVE_THREADS = 1216;
constexpr int IDC_SAVE_THREADS_RANGE = 1223;
constexpr int IDC_SAVE_WAIT = 1222;
constexpr int IDC_SAVE_WAIT_RANGE = 1225;

class CSaveParamDlg : public CDialog
{
public:
    explicit CSaveParamDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Refuses a worker count or a pause outside its range with a box, the
    // focus on the field and the dialog open.
    void OnOK() override;

    // The settings of a page-save run: the driver's defaults with the five
    // fields.
    std::unique_ptr<CDownloaderConfig> CreateRunConfig() const;

    // Links that are not fetched: 0 unchanged, 1 absolute, 2 relative.
    std::int32_t linkConversion = 2;
    // 0 saves only the given pages.
    std::int32_t level = 1;
    BOOL followOffsite = FALSE;
    std::int32_t threadCount = 3;
    // Milliseconds between requests.
    std::int32_t wait = 100;

private:
    // The number of the edit when it lies in the range; otherwise the
    // refusal is shown and the edit takes the focus.
    bool ReadInRange(int id, const std::pair<int, int>& range, std::int32_t& value);
};
