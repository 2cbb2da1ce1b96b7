#pragma once

#include "transport/abstract_connector.h"
#include "transport/abstract_connector_parms.h"

class DravinConfigData;

// Fills the link settings from the configuration for the link named by `Interface`: its host
// and port (empty host: 127.0.0.1; empty, zero or invalid port: 8000 for AGWPE, 8001 for
// KISSTCP, 8000 for UDP; neither for an unknown link), the call signs (empty: "Q3ZXV"), and
// the telemetry-forwarding settings with satellites 0 and 1. Names are looked up ignoring case.
void read_connector_parms(const DravinConfigData &config, AbstractConnectorParms *parms);

// Builds the link named by parms->interface: "AGWPE" (exact case) builds an AGWPE_connector,
// any name holding "KISSTCP" in any case a KISS_connector (both with telemetry forwarding
// configured from `parms`), "UDP" in any case a UDP_Connector. The link starts opening at
// once. Returns null, after logging "Incorrect HW interface selected!", for any other name.
// The caller owns the connector.
AbstractConnector *connectors_factory(AbstractConnectorParms *parms);

// The same, with the settings read from the configuration store.
AbstractConnector *connectors_factory(const DravinConfigData &config);

// Builds a new link from the configuration; `old` is neither closed nor deleted.
AbstractConnector *change_interface(AbstractConnector *old, const DravinConfigData &config);
