#pragma once
// The header of a shipping ticket: who it is for, where it goes and how.
// One type for every place that holds it: the printout options carry it as
// their ticket fields (TPrintoutInfo derives from it), the history stores it
// with each ticket (shipping_history.h), and the ticket being built keeps it
// in the open job's shipping workspace. Passing a header between them is a
// plain copy of this part, so no field can be forgotten on the way.
//
// On disk it is written by its owners, never by itself: as lines of the
// PrntInfo file and as the header cells of a ticket in the Shipped file.
#include <string>

namespace kv {

struct TTicketSpecificInformation {
  std::string Contract;
  std::string Project;
  std::string ShippingTicketRemarks;  // the ticket's remarks, apart from the other reports'
  std::string CustomerPo;
  std::string ShipVia;
  std::string ShipmentTrackingNum;
  std::string ShipToLine1;
  std::string ShipToLine2;
  std::string ShipToLine3;
  std::string AttentionName;
  std::string JobPhone;
  std::string BillToLine1;
  std::string BillToLine2;
  std::string BillToLine3;
  bool CompleteShipment = false;
};

}  // namespace kv
