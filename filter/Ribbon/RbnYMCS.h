// Colour ribbon with a silver panel and no black: black areas of the page
// print through the three colour panels, in mono print too, and the panels
// are never marked split.
#ifndef TARVO_RIBBON_RBNYMCS_H
#define TARVO_RIBBON_RBNYMCS_H

#include "Ribbon/RbnSpecial.h"

class RbnYMCS : public RbnSpecial<RbnType> {
public:
    RbnYMCS(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCS() override;

    // Makes the silver panel from the side's "sValid" mask; uniform without
    // one.
    bool CombiMask(xImage* pMask) override;

    bool SendOnePage() override;
    // Both parts of a split-ribbon card send the whole side.
    bool SendSplitFirstPart() override;
    bool SendSplitSecondPart() override;

protected:
    // Colour planes only; mono print prepares the page in colour as well.
    void CreateNormalPage() override;
    void CreateMonoPage() override;

    virtual bool PrintS();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    xImage m_xImageS;
};

#endif
