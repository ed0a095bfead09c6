# windows come next
