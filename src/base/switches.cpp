#include "base/switches.h"

#include "base/vocab.h"

namespace qb {

void setSwitches(Shared& s, StatusBar& st, const Switches& sw)
{
    s.sw = sw;
    st.setText(panel::Mode, sw.automatic ? panel::Automatic : panel::Manual);
    // In automatic mode there are no check boxes to switch: panels 4 and 5 are empty.
    st.setText(panel::TreeChecks, sw.automatic ? QString() : sw.treeChecks ? panel::TreeOn : panel::TreeOff);
    st.setText(panel::ListChecks, sw.automatic ? QString() : sw.listChecks ? panel::ListOn : panel::ListOff);
}

} // namespace qb
