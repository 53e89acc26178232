# The layers, bottom first: u3 (no Qt) <- framework <- e3 <- multilang,
# platform <- client; for each, the layers its files may include and its
# libraries may link. A file's layer is the first folder of its path under src
# (under src/lib for u3 and e3). net is the network layer (the HTTP client,
# the proxy tunnel, NTLM) on u3 alone; the engine transports (enginelink) see
# u3, the engine interface and net; the PMS batch mode (pms) sits on the
# engine transports. The submission sees net but neither the engine transports
# nor the client. idl is the generated CORBA stubs.
set(E3_LAYERS u3 framework e3 multilang platform engineapi net enginelink pms submission client)
set(allowed_u3 u3)
set(allowed_framework u3 framework)
set(allowed_e3 u3 framework e3)
set(allowed_multilang u3 framework e3 multilang)
set(allowed_platform u3 framework e3 platform)
set(allowed_engineapi engineapi)
set(allowed_net u3 net)
set(allowed_enginelink u3 engineapi net enginelink idl)
set(allowed_pms u3 engineapi net enginelink pms)
set(allowed_submission u3 framework e3 net submission)
set(allowed_client u3 framework e3 multilang platform engineapi net enginelink pms submission client)
# A layer may be cut into sub-layers, bottom first, each a folder under the
# layer's own: a file in one includes only its own sub-layer and those below
# it, and a library in one links none above it. The client: the road of one
# event (sender, event list and table, property paths), the engine's forms and
# the client's own dialogs, the commands, the start-up, the submission parts
# the engine creates, the program.
set(E3_SUBLAYERS_client road forms commands start submission program)
# The layers whose libraries may not link each other in a cycle (the
# configure step and CheckTargets.cmake refuse one).
set(E3_ACYCLIC_LAYERS client)
