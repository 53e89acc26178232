# The same targets with low's link back to high taken away: a diamond, no cycle.
set(E3_GRAPH app high mid low leaf)
set(E3_DIRECT_app high low)
set(E3_DIRECT_high leaf mid)
set(E3_DIRECT_mid low)
set(E3_DIRECT_low leaf)
set(E3_DIRECT_leaf )
