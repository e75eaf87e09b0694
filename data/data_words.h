// The words over the data dictionary's operations.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_data_salvage(SystemAsm& a);  // DataSalvage ( -- n )
void word_dust();                     // dust ( -- )
void word_unallot();                  // UnAllot ( record -- )

}  // namespace kalvo
